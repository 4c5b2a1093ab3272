#include "ui/nodes/uEnclosureViewer.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Extensions the browser reads as audio, video or a raster picture. Not
// SVG: a picture that may hold script.
const QSet<QString> MediaExtensions = {
    QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("aac"), QStringLiteral("oga"),
    QStringLiteral("ogg"),  QStringLiteral("opus"), QStringLiteral("wav"), QStringLiteral("flac"),
    QStringLiteral("weba"), QStringLiteral("mp4"),  QStringLiteral("m4v"), QStringLiteral("webm"),
    QStringLiteral("ogv"),  QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
    QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
};

} // namespace

EnclosureViewer ViewerForEnclosure(const QString& path) {
    return MediaExtensions.contains(QFileInfo(path).suffix().toLower())
               ? EnclosureViewer::EmbeddedBrowser
               : EnclosureViewer::DesktopApplication;
}
