#pragma once

#include <QIcon>
#include <QPixmap>

// The slots of the icon set that something shows, named for it; the
// numbers are the set's own. Elements that share a slot show the same
// picture (all nodes and help; a failed page and a failed enclosure).
enum class IconSlot {
    None = -1,
    InsertFeed = 8,
    ByCategory = 11,
    Browse = 13,
    ImportSubscriptions = 20,
    ExportSubscriptions = 21,
    RefreshAll = 22,
    ChannelsDetails = 25,
    RecentNodes = 31,
    Read = 39,
    Unread = 41,
    ExportHTML = 45,
    EnclosureReady = 47,
    EnclosureQueued = 48,
    EnclosureOffered = 49,
    GoBack = 54,
    AllNodes = 55,
    PageFailed = 58,
    PageRequested = 59,
    PageDownloaded = 60,
    PageNotRequested = 61,
    ByChannel = 62,
    Browser = 63,
    Quit = 64,
    EnclosureReadyOnly = 65,
    UnreadOnly = 66,
};

// The shared 16-pixel icon set of every action, toolbar and status column:
// 67 slots, each a theme icon where the desktop has one, else a drawn one.
class TButtonImages {
public:
    static constexpr int SlotCount = 67;
    static constexpr int ImageSize = 16;

    TButtonImages();

    QIcon Icon(IconSlot slot) const;
    // The slot's 16 x 16 picture; an empty pixmap for None.
    const QPixmap& Pixmap(IconSlot slot) const;

private:
    QPixmap FPixmaps[SlotCount];
    QPixmap FNone;
};
