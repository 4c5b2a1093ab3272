#pragma once

#include <QByteArray>
#include <QtGlobal>

// The user's preferences, kept with QSettings in the user's configuration
// folder (Velmora/Velmora.conf): this class owns their names and defaults.
// A missing or unreadable value reads as its default. Any thread may read
// them; each read sees the file as it is then.
class cPreferences {
public:
    // An enclosure whose server names no length stops once its body passes
    // this many bytes (4 GiB by default): an endless body must not fill the
    // disk. A length the server names is the cap instead.
    static qint64 EnclosureSizeCapBytes();
    static void SetEnclosureSizeCapBytes(qint64 bytes);

    // Downloads stop while the data folder's disk has less free space than
    // this (512 MiB by default), so that the databases always have room.
    static qint64 DiskReserveBytes();
    static void SetDiskReserveBytes(qint64 bytes);

    // The main window as the user left it: its geometry and the state of
    // the splitter between the docked list and the browser (as Qt saves
    // them; empty when none was kept), and which list was docked (a
    // QueryWindowKind; 0, the recent items, by default).
    static QByteArray MainWindowGeometry();
    static QByteArray MainWindowSplitter();
    static int DockedList();
    static void SetMainWindowLayout(const QByteArray& geometry, const QByteArray& splitter,
                                    int dockedList);

    static constexpr qint64 DefaultEnclosureSizeCapBytes = qint64(4) << 30;
    static constexpr qint64 DefaultDiskReserveBytes = qint64(512) << 20;
};
