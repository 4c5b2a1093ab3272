/*
 * Builds the icon set once, at construction. Every slot starts with a plain grey badge. Each slot
 * in the table then takes the desktop theme's icon, or a drawn badge when the theme has none.
 * Pixmap uses the slot's enum value as an index into the array; any value out of range, None
 * included, yields the empty FNone. Icon wraps that pixmap in a QIcon.
 */
#include "ui/common/uButtonImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// How a slot looks: the desktop theme's icon when it has one, else a
// drawn badge (a coloured shape with a glyph), so that every slot is
// recognisable on a desktop without an icon theme.
struct cSlotLook {
    IconSlot Slot;
    const char* ThemeName;
    QRgb Colour;
    const char* Glyph;
    bool Round;
};

// Each slot's number is used as an index into the 67 pictures, so every number must stay below
// SlotCount; the highest listed here is 66.
constexpr cSlotLook SlotLooks[] = {
    {IconSlot::InsertFeed, "list-add", 0xff2e7d32, "+", true},
    {IconSlot::ByCategory, "folder", 0xffef6c00, "C", false},
    {IconSlot::Browse, "go-jump", 0xff1565c0, ">", true},
    {IconSlot::ImportSubscriptions, "document-open", 0xff2e7d32, "I", false},
    {IconSlot::ExportSubscriptions, "document-save-as", 0xff6a1b9a, "O", false},
    {IconSlot::RefreshAll, "view-refresh", 0xff1565c0, "\u21bb", true},
    {IconSlot::ChannelsDetails, "view-list-details", 0xff5d4037, "D", false},
    {IconSlot::RecentNodes, "appointment-new", 0xff00838f, "R", false},
    {IconSlot::Read, "mail-read", 0xff9e9e9e, "\u2713", true},
    {IconSlot::Unread, "mail-unread", 0xff1e88e5, "\u25cf", true},
    {IconSlot::ExportHTML, "document-export", 0xff6a1b9a, "E", false},
    {IconSlot::EnclosureReady, "audio-x-generic", 0xff2e7d32, "\u266a", true},
    {IconSlot::EnclosureQueued, "content-loading", 0xfff9a825, "\u2193", true},
    {IconSlot::EnclosureOffered, "emblem-downloads", 0xff78909c, "\u266a", true},
    {IconSlot::GoBack, "go-previous", 0xff1565c0, "<", true},
    {IconSlot::AllNodes, "view-list-text", 0xff455a64, "A", false},
    {IconSlot::PageFailed, "dialog-error", 0xffc62828, "!", false},
    {IconSlot::PageRequested, "emblem-synchronizing", 0xfff9a825, "\u2193", false},
    {IconSlot::PageDownloaded, "document-save", 0xff2e7d32, "\u2713", false},
    {IconSlot::PageNotRequested, "document-new", 0xffb0bec5, "P", false},
    {IconSlot::ByChannel, "network-wired", 0xff0277bd, "F", false},
    {IconSlot::Browser, "internet-web-browser", 0xff1565c0, "W", true},
    {IconSlot::Quit, "application-exit", 0xffc62828, "x", false},
    {IconSlot::EnclosureReadyOnly, "emblem-music", 0xff2e7d32, "\u266a", false},
    {IconSlot::UnreadOnly, "mail-mark-unread", 0xff1e88e5, "U", false},
};

QPixmap DrawBadge(const cSlotLook& look) {
    const int size = TButtonImages::ImageSize;
    QPixmap pixmap(size, size);
    // The pixmap starts transparent, so the area outside the round or rounded shape stays
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(look.Colour));
    // The half-pixel inset keeps the antialiased edge inside the 16 pixels: the shape runs from
    // 0.5 to 15.5.
    const QRectF box(0.5, 0.5, size - 1, size - 1);
    if (look.Round)
        painter.drawEllipse(box);
    else
        painter.drawRoundedRect(box, 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The glyph text is UTF-8, so symbols such as arrows and check marks are decoded correctly; it
    // is drawn in white, centred over the shape.
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUtf8(look.Glyph));
    return pixmap;
}

QPixmap DrawPlain() {
    // The plain badge is a grey rounded square with no glyph; it is never looked up by its slot.
    const cSlotLook plain{IconSlot::None, nullptr, 0xff90a4ae, "", false};
    return DrawBadge(plain);
}

} // namespace

TButtonImages::TButtonImages() {
    const QPixmap plain = DrawPlain();
    // Slots missing from the table keep this plain picture rather than an empty one.
    for (QPixmap& pixmap : FPixmaps)
        pixmap = plain;
    for (const cSlotLook& look : SlotLooks) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(look.ThemeName));
        // A theme icon is rendered at 16 by 16 pixels, the same size as a drawn badge.
        FPixmaps[static_cast<int>(look.Slot)] =
            themed.isNull() ? DrawBadge(look) : themed.pixmap(ImageSize, ImageSize);
    }
}

QIcon TButtonImages::Icon(IconSlot slot) const {
    return QIcon(Pixmap(slot));
}

const QPixmap& TButtonImages::Pixmap(IconSlot slot) const {
    const int index = static_cast<int>(slot);
    // None is -1, so it falls in this branch and gets FNone.
    if (index < 0 || index >= SlotCount)
        return FNone;
    return FPixmaps[index];
}
