#pragma once

#include <QString>

class QUrl;

// Opens the file with the desktop's application for its type (xdg-open on
// a freedesktop desktop), outside the program: a downloaded file that the
// embedded browser must not load as a page goes there. Raises when the
// desktop cannot be asked.
void OpenWithDesktopApplication(const QString& path);

// Opens the web address in the desktop's web browser. The caller checks
// that it is a web address: a feed's file: link must never reach the
// desktop, which would open or run the local file. Raises when the desktop
// cannot be asked.
void OpenInSystemBrowser(const QUrl& address);
