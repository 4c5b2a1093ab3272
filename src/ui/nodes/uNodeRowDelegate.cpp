/*
 * Paints the three columns of a node list row and turns a left-button release in the status column
 * into a StatusZoneClicked signal. PaintCell picks a painter by column: PaintChannel draws the
 * channel icon above the date, PaintTitle draws the title in a larger font, and PaintStatus draws
 * up to three state icons taken from the button images given at construction. Drawing and
 * hit-testing both use the layout in StatusLines, so a click zone lies on the line of the icon it
 * stands for.
 */
#include "ui/nodes/uNodeRowDelegate.h"

#include "ui/chrome/uLanguageText.h"
#include "ui/common/uButtonImages.h"
#include "ui/nodes/uNodeListModel.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The icon is stretched to the span's width and drawn 32 pixels high; the date starts one pixel
// lower (DateTop = 33), so a 60-pixel cell leaves 27 pixels for the date.
constexpr int IconHeight = 32;
constexpr int DateTop = IconHeight + 1;

} // namespace

cNodeRowDelegate::cNodeRowDelegate(const TButtonImages& images, QObject* parent)
    : cListRowDelegate(parent), FImages(images) {}

void cNodeRowDelegate::PaintCell(QPainter& painter, const QStyleOptionViewItem& option,
                                 const QRect& row, const QModelIndex& index) const {
    switch (index.column()) {
    case cNodeListModel::ChannelColumn:
        PaintChannel(painter, row, index);
        break;
    case cNodeListModel::TitleColumn:
        PaintTitle(painter, option, row, index);
        break;
    case cNodeListModel::StatusColumn:
        PaintStatus(painter, row, index);
        break;
    default:
        break;
    }
}

void cNodeRowDelegate::PaintChannel(QPainter& painter, const QRect& cell,
                                    const QModelIndex& index) const {
    // One pixel off each side: a cell at x = 10 that is 100 wide gives a span at x = 11 that is 98
    // wide.
    const QRect span(cell.left() + 1, cell.top(), cell.width() - 2, cell.height());
    const QPixmap icon = index.data(cNodeListModel::ChannelIconRole).value<QPixmap>();
    // With no icon the area stays blank, but the date still starts at DateTop.
    if (!icon.isNull())
        painter.drawPixmap(QRect(span.left(), span.top(), span.width(), IconHeight), icon);
    const QString date = index.data(cNodeListModel::DateRole).toString();
    // The date is drawn in the font FontFittingWords derives from the painter's font, the date
    // text and the span width.
    painter.setFont(FontFittingWords(painter.font(), date, span.width()));
    DrawLanguageText(
        painter, date,
        QRect(span.left(), span.top() + DateTop, span.width(), span.height() - DateTop),
        index.data(cNodeListModel::LanguageRole).toString());
}

void cNodeRowDelegate::PaintTitle(QPainter& painter, const QStyleOptionViewItem& option,
                                  const QRect& cell, const QModelIndex& index) const {
    // A point-sized font grows by 2 points (9 pt to 11 pt). A pixel-sized font has a point size of
    // -1 and is scaled by 4/3 in integer arithmetic (12 px to 16 px, 13 px to 17 px).
    QFont font = option.font;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 2);
    else
        font.setPixelSize(font.pixelSize() * 4 / 3);
    // Set in both directions, so an unselected row is never left bold.
    font.setBold(option.state.testFlag(QStyle::State_Selected));
    painter.setFont(font);
    QString title = index.data(cNodeListModel::TitleRole).toString();
    // An untitled item says so, in the colour of a placeholder, so that
    // its row does not look empty.
    if (title.isEmpty()) {
        title = cNodeListModel::UntitledCaption();
        // On a selected row the pen is left as the painter has it.
        if (!option.state.testFlag(QStyle::State_Selected))
            painter.setPen(option.palette.color(QPalette::PlaceholderText));
    }
    // Inset by one pixel on every side.
    DrawLanguageText(painter, title, cell.adjusted(1, 1, -1, -1),
                     index.data(cNodeListModel::LanguageRole).toString());
}

void cNodeRowDelegate::PaintStatus(QPainter& painter, const QRect& cell,
                                   const QModelIndex& index) const {
    // The order matches the lines of StatusLines (read, enclosure, download), so entry i is drawn
    // in line i. A state outside the lookup tables gives None and leaves its line empty.
    const IconSlot iconSlots[] = {
        ReadIconSlot(index.data(cNodeListModel::HasBeenReadRole).toBool()),
        EnclosureIconSlot(uint8_t(index.data(cNodeListModel::EnclosureStatusRole).toInt())),
        PageIconSlot(uint8_t(index.data(cNodeListModel::PageStateRole).toInt())),
    };
    const auto lines = StatusLines(cell);
    for (size_t line = 0; line < lines.size(); ++line)
        if (iconSlots[line] != IconSlot::None)
            painter.drawPixmap(lines[line].Icon, FImages.Pixmap(iconSlots[line]));
}

bool cNodeRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Any other event, or a click in another column, returns false so the view handles it as
    // usual.
    if (event->type() != QEvent::MouseButtonRelease ||
        index.column() != cNodeListModel::StatusColumn)
        return false;
    // The cast holds because a MouseButtonRelease event is a QMouseEvent.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The zone is found in the rectangle RowPart returns for the option's rectangle. That
    // rectangle goes through the same StatusLines layout the icons were drawn with.
    const NodeStatusZone zone = StatusZoneAt(RowPart(option.rect), mouse->position().toPoint());
    if (zone == NodeStatusZone::None)
        return false;
    // Returning true consumes the release, so the view does no further handling of it.
    emit StatusZoneClicked(index, zone);
    return true;
}
