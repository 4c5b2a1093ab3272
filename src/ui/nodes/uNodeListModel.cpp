/*
 * Adapts cRecordListModel to node rows, using the base's RunQuery, Row and Table for the result
 * and its records. Every single-row edit goes through SaveRow, which changes the record in memory,
 * saves in one transaction and repaints that row's columns. Channel and category marks go straight
 * to the table and emit no change signal. data exposes each node field under its own role, with
 * display text only for the channel and title columns.
 */
#include "ui/nodes/uNodeListModel.h"

#include "ingest/uEnclosure.h"
#include "model/uOMEnclosure.h"
#include "ui/common/dVelmora.h"
#include "ui/common/uListErrors.h"

#include <QPixmap>
#include <iterator>

namespace {

// Header captions indexed by Column.
constexpr const char* ColumnTitles[] = {"Channel", "Title", "Status"};
static_assert(std::size(ColumnTitles) == cNodeListModel::ColumnCount);
// Lists start in date order.
static_assert(NodeOrder{} == NodeOrder::ByDate);

} // namespace

cNodeListModel::cNodeListModel(TdmVelmora& data, QObject* parent)
    : cRecordListModel(data, ColumnTitles, parent) {}

bool cNodeListModel::Requery(const cQuery& query) {
    return RunQuery("node list query", query);
}

void cNodeListModel::SaveRow(int row, const std::function<void(cNodeChannel&)>& change) {
    // Row gives null for a row out of range, which makes an invalid row a no-op.
    if (!Row(row))
        return;
    change(*Table().Record(row));
    const bool saved =
        RunGuarded("saving a node row", [&] { FData.Database().SaveAllInTransaction(); });
    // After a failed save, the row is read again so memory matches the database; the repaint below
    // runs either way.
    if (!saved)
        RunGuarded("reading a node row again", [&] { Table().Reread(row); });
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void cNodeListModel::MarkRead(int row) {
    SaveRow(row, [](cNodeChannel& node) { node.SetHasBeenRead(true); });
}

void cNodeListModel::MarkUnread(int row) {
    SaveRow(row, [](cNodeChannel& node) { node.SetHasBeenRead(false); });
}

void cNodeListModel::RequestEnclosure(int row) {
    const cNodeChannel* node = Row(row);
    // Only an offered or failed enclosure moves to requested, so a second click on one already
    // requested changes nothing.
    if (!node || (node->EnclosureStatus() != dsOffered && node->EnclosureStatus() != dsFailed))
        return;
    SaveRow(row, [](cNodeChannel& changed) { changed.SetEnclosureStatus(dsRequested); });
}

void cNodeListModel::RequestPage(int row) {
    // Unlike RequestEnclosure, this sets requested whatever the page's current state.
    SaveRow(row, [](cNodeChannel& node) { node.SetIsDownloaded(dsRequested); });
}

QString cNodeListModel::ReadyEnclosureFile(int row) {
    const cNodeChannel* node = Row(row);
    if (!node || node->EnclosureStatus() != dsDownloaded)
        return QString();
    // Opens a fresh enclosure table on the shared database each call; when a node has several
    // enclosures, only the first record is used.
    cEnclosureTable enclosures(FData.Database());
    enclosures.OpenNodeEnclosures(node->Id());
    if (enclosures.Count() == 0)
        return QString();
    return enclosures.Record(0)->EnclosureFileName();
}

void cNodeListModel::MarkChannelRead(int64_t channelId) {
    Table().MarkChannelRead(channelId);
}

void cNodeListModel::MarkCategoryRead(int64_t categoryId) {
    Table().MarkCategoryRead(categoryId);
}

QVariant cNodeListModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row out of range yields an empty QVariant for every role.
    const cNodeChannel* node = index.isValid() ? Row(index.row()) : nullptr;
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == ChannelColumn)
            return node->ChannelTitle();
        if (index.column() == TitleColumn)
            return node->Title().isEmpty() ? UntitledCaption() : node->Title();
        // The status column has no display text.
        return QVariant();
    case NodeIdRole:
        // Ids leave as qint64 variants; KeepingPlace compares NodeIdRole values with an exact
        // match.
        return QVariant::fromValue<qint64>(node->Id());
    case ChannelIdRole:
        return QVariant::fromValue<qint64>(node->ParentChannelId());
    case ChannelTitleRole:
        return node->ChannelTitle();
    case ChannelIconRole:
        return FData.ChannelIcons().Icon(node->ParentChannelId());
    case TitleRole:
        return node->Title();
    case DescriptionRole:
        return node->Description();
    case LinkRole:
        return node->Link();
    case LanguageRole:
        return node->LanguageCode();
    case DateRole:
        return node->DateTimeNode_UTC();
    case HasBeenReadRole:
        return node->HasBeenRead();
    case EnclosureStatusRole:
        // Statuses leave as plain ints, read back with toInt and compared with the ds values in
        // OpenEnclosure.
        return int(node->EnclosureStatus());
    case PageStateRole:
        return int(node->IsDownloaded());
    case IsoLanguageCodeRole:
        return node->IsoLanguageCode();
    default:
        return QVariant();
    }
}
