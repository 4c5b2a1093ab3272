#pragma once

#include <QString>

// Opens the file with the desktop's application for its type (xdg-open on
// a freedesktop desktop), outside the program: a downloaded file that the
// embedded browser must not load as a page goes there. Raises when the
// desktop cannot be asked.
void OpenWithDesktopApplication(const QString& path);
