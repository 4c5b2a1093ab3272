#pragma once

#include <QString>

// Where a downloaded enclosure opens. Its file keeps the extension of its
// address, which a stranger chose: loaded as a local page (x.html, x.svg),
// its script would run with access to other local files. So only audio,
// video and pictures open in the embedded browser, which plays or shows
// them in a document of its own that runs none of theirs; anything else
// opens with the desktop's application for its type.
enum class EnclosureViewer { EmbeddedBrowser, DesktopApplication };

// By the file's extension, in any letter case.
EnclosureViewer ViewerForEnclosure(const QString& path);
