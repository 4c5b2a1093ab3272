/*
 * Hands a web address or a local file to the desktop through QDesktopServices::openUrl. A false
 * result becomes an EVelmoraError that names the target.
 */
#include "platform/uDesktopServices.h"

#include "storage/uErrors.h"

#include <QDesktopServices>
#include <QUrl>

void OpenInSystemBrowser(const QUrl& address) {
    if (!QDesktopServices::openUrl(address))
        throw EVelmoraError(
            QStringLiteral("Can't open %1: the desktop has no web browser to open it")
                .arg(address.toString()));
}

void OpenWithDesktopApplication(const QString& path) {
    // fromLocalFile turns the path into a file: URL, so openUrl picks the application for the
    // file's type.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw EVelmoraError(
            QStringLiteral("Can't open %1: the desktop has no application to open it").arg(path));
}
