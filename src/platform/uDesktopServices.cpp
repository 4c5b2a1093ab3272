#include "platform/uDesktopServices.h"

#include "storage/uErrors.h"

#include <QDesktopServices>
#include <QUrl>

void OpenWithDesktopApplication(const QString& path) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw EVelmoraError(
            QStringLiteral("Can't open %1: the desktop has no application to open it").arg(path));
}
