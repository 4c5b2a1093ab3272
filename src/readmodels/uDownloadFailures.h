#pragma once

#include <QHash>
#include <QString>
#include <cstdint>

class cSQLDatabase;

// The last failed enclosure download of each channel that has one, as the
// channel detail window shows it: the enclosure's address, then why it
// failed. By channel ID.
QHash<int64_t, QString> ReadLastDownloadFailures(cSQLDatabase& database);
