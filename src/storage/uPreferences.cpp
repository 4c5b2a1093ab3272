#include "storage/uPreferences.h"

#include <QSettings>

namespace {

const QString EnclosureSizeCapKey = QStringLiteral("Downloads/EnclosureSizeCapBytes");
const QString DiskReserveKey = QStringLiteral("Downloads/DiskReserveBytes");

QSettings UserSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                     QStringLiteral("Velmora"));
}

// A value that is no positive number (a typing slip in the file) reads as
// the default rather than as no limit at all.
qint64 PositiveNumber(const QString& key, qint64 fallback) {
    bool read = false;
    const qint64 value = UserSettings().value(key).toLongLong(&read);
    return read && value > 0 ? value : fallback;
}

} // namespace

qint64 cPreferences::EnclosureSizeCapBytes() {
    return PositiveNumber(EnclosureSizeCapKey, DefaultEnclosureSizeCapBytes);
}

void cPreferences::SetEnclosureSizeCapBytes(qint64 bytes) {
    UserSettings().setValue(EnclosureSizeCapKey, bytes);
}

qint64 cPreferences::DiskReserveBytes() {
    return PositiveNumber(DiskReserveKey, DefaultDiskReserveBytes);
}

void cPreferences::SetDiskReserveBytes(qint64 bytes) {
    UserSettings().setValue(DiskReserveKey, bytes);
}
