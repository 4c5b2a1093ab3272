/*
 * Maps a node's read flag, enclosure status and page state to icon slots, and lays out the three
 * status lines of a cell. Each status is looked up in a small table, and a state with no entry
 * gives None (no icon). StatusLines computes a click band and a 16-pixel icon square per line. The
 * painter draws with it, and StatusZoneAt hit-tests the same rectangles.
 */
#include "ui/nodes/uNodeStatus.h"

#include "model/uOMEnclosure.h"

namespace {

// Each line is 18 pixels tall, except the last, which is 16.
constexpr int IconSize = 16;
// Each line is an icon and a 2-pixel gap; the download line has no gap.
constexpr int LineStep = IconSize + 2;

// Pairs a stored state value with the icon slot it shows.
struct cSlotOf {
    uint8_t State;
    IconSlot Slot;
};

// A failed enclosure shows the failed page's icon: a click asks for it again.
constexpr cSlotOf EnclosureSlots[] = {
    {dsDownloaded, IconSlot::EnclosureReady},
    {dsRequested, IconSlot::EnclosureQueued},
    {dsFailed, IconSlot::PageFailed},
    {dsOffered, IconSlot::EnclosureOffered},
};

// Requested and running pages share one icon. Any state not listed here, for an enclosure or a
// page, shows no icon.
constexpr cSlotOf PageSlots[] = {
    {dsNothing, IconSlot::PageNotRequested}, {dsDownloaded, IconSlot::PageDownloaded},
    {dsRequested, IconSlot::PageRequested},  {dsRunning, IconSlot::PageRequested},
    {dsFailed, IconSlot::PageFailed},
};

// Linear scan where the first matching entry wins, so a duplicated state would only ever show its
// first slot.
template <size_t N> IconSlot SlotOf(const cSlotOf (&iconSlots)[N], uint8_t state) {
    for (const cSlotOf& entry : iconSlots)
        if (entry.State == state)
            return entry.Slot;
    return IconSlot::None;
}

} // namespace

IconSlot ReadIconSlot(bool hasBeenRead) {
    return hasBeenRead ? IconSlot::Read : IconSlot::Unread;
}

IconSlot EnclosureIconSlot(uint8_t enclosureStatus) {
    return SlotOf(EnclosureSlots, enclosureStatus);
}

IconSlot PageIconSlot(uint8_t pageState) {
    return SlotOf(PageSlots, pageState);
}

std::array<cStatusLine, 3> StatusLines(const QRect& cell) {
    // Centres the icon and shifts it 2 pixels right: a cell at x = 0 that is 40 wide gives 0 + 20
    // - 8 + 2 = 14.
    const int iconLeft = cell.left() + cell.width() / 2 - IconSize / 2 + 2;
    const NodeStatusZone zones[] = {NodeStatusZone::Read, NodeStatusZone::Enclosure,
                                    NodeStatusZone::Download};
    std::array<cStatusLine, 3> lines{};
    for (int line = 0; line < 3; ++line) {
        // For a cell at y = 100 the bands run 100–117, 118–135 and 136–151, and the icons start
        // one pixel below each band top (101, 119, 137).
        const int top = cell.top() + line * LineStep;
        const int height = line < 2 ? LineStep : IconSize;
        // The band spans the full cell width, so a click anywhere across a line counts, not only
        // on its icon.
        lines[line] = {zones[line], QRect(cell.left(), top, cell.width(), height),
                       QRect(iconLeft, top + 1, IconSize, IconSize)};
    }
    return lines;
}

NodeStatusZone StatusZoneAt(const QRect& cell, const QPoint& point) {
    // The bands are adjacent and do not overlap, so at most one matches. Points below the third
    // band or beside the cell give None.
    for (const cStatusLine& line : StatusLines(cell))
        if (line.Band.contains(point))
            return line.Zone;
    return NodeStatusZone::None;
}
