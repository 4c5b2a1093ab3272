/*
 * Keeps the user's download limits and main window layout in an INI file in the user's scope
 * through QSettings. Each call opens a fresh QSettings, so every read sees the file as it is at
 * that moment. The number getters fall back to the class defaults whenever the stored value is not
 * a positive number.
 */
#include "storage/uPreferences.h"

#include <QSettings>

namespace {

const QString EnclosureSizeCapKey = QStringLiteral("Downloads/EnclosureSizeCapBytes");
const QString DiskReserveKey = QStringLiteral("Downloads/DiskReserveBytes");
const QString GeometryKey = QStringLiteral("MainWindow/Geometry");
const QString SplitterKey = QStringLiteral("MainWindow/Splitter");
const QString DockedListKey = QStringLiteral("MainWindow/DockedList");

QSettings UserSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                     QStringLiteral("Velmora"));
}

// A value that is no positive number (a typing slip in the file) reads as
// the default rather than as no limit at all.
qint64 PositiveNumber(const QString& key, qint64 fallback) {
    bool read = false;
    // toLongLong reports through read whether the text was a number; e.g. "abc" and "0" both give
    // the default, while "1048576" gives that many bytes.
    const qint64 value = UserSettings().value(key).toLongLong(&read);
    return read && value > 0 ? value : fallback;
}

} // namespace

qint64 cPreferences::EnclosureSizeCapBytes() {
    return PositiveNumber(EnclosureSizeCapKey, DefaultEnclosureSizeCapBytes);
}

void cPreferences::SetEnclosureSizeCapBytes(qint64 bytes) {
    // The value is stored as given; zero or a negative value reads back as the default.
    UserSettings().setValue(EnclosureSizeCapKey, bytes);
}

qint64 cPreferences::DiskReserveBytes() {
    return PositiveNumber(DiskReserveKey, DefaultDiskReserveBytes);
}

void cPreferences::SetDiskReserveBytes(qint64 bytes) {
    UserSettings().setValue(DiskReserveKey, bytes);
}

// A key never written gives an empty byte array.
QByteArray cPreferences::MainWindowGeometry() {
    return UserSettings().value(GeometryKey).toByteArray();
}

QByteArray cPreferences::MainWindowSplitter() {
    return UserSettings().value(SplitterKey).toByteArray();
}

int cPreferences::DockedList() {
    return UserSettings().value(DockedListKey, 0).toInt();
}

void cPreferences::SetMainWindowLayout(const QByteArray& geometry, const QByteArray& splitter,
                                       int dockedList) {
    // One settings object serves all three keys, so QSettings writes them together when it is
    // destroyed at the end of the call.
    QSettings settings = UserSettings();
    settings.setValue(GeometryKey, geometry);
    settings.setValue(SplitterKey, splitter);
    settings.setValue(DockedListKey, dockedList);
}
