/*
 * Shows the channel rows of one detail window, read on the model's own connection together with
 * each channel's last failed download. Each setter goes through Edit, which changes the record in
 * place and repaints the whole row; nothing reaches the database until ApplyChanges writes every
 * changed row in one transaction. When that write fails, the rows are read again. The data method
 * serves two audiences: the list's seven display columns, and the custom roles that fill the
 * detail panel.
 */
#include "ui/channels/uChannelDetailModel.h"

#include "readmodels/uDownloadFailures.h"
#include "storage/uConfig.h"
#include "storage/uDTFormat.h"
#include "storage/uErrors.h"

#include <iterator>

namespace {

constexpr const char* ColumnTitles[] = {
    "ID", "Title", "LastUpdateOk", "LastUpdateDateTime", "TotalNodes", "TotalUnread", "TotalNew"};
// Keeps the titles and the Column enum in step: a column added without a title, or a title without
// a column, stops the build.
static_assert(std::size(ColumnTitles) == cChannelDetailModel::ColumnCount);

// True shows as "-1" and false as "0", both in the list and in the detail panel.
QString FlagShown(bool flag) {
    return flag ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

cChannelDetailModel::cChannelDetailModel(TdmVelmora& data, QObject* parent)
    : cRecordListModel(data, ColumnTitles, parent) {
    FDatabase.Open(GetConfig().MainDatabasePath());
}

cChannelDetailModel::~cChannelDetailModel() {
    // The rows go before the connection they were read on.
    FTable.reset();
}

bool cChannelDetailModel::Requery() {
    return RunQuery("channel details query", [this](cChannelDetailStatTable& table) {
        // The old failures are cleared before the query, so a query that throws leaves no failures
        // behind for rows that are gone.
        FDownloadFailures.clear();
        table.QueryChannelDetails();
        FDownloadFailures = ReadLastDownloadFailures(FDatabase);
    });
}

bool cChannelDetailModel::IsDue(int row) const {
    const cChannelDetailStat* channel = Row(row);
    if (!channel)
        return false;
    const QString& next = channel->NextUpdateDateTime_UTC();
    // A channel that has never been scheduled counts as due.
    if (next.isEmpty())
        return true;
    try {
        // A next update stored as an hour ago reads as earlier than now, so the channel is due;
        // one stored an hour ahead is not.
        return TextToDateTime(next) <= LocalNow();
    } catch (const EVelmoraError&) {
        return true;
    }
}

void cChannelDetailModel::SetFrequencyText(int row, const QString& text) {
    Edit(row, [&](cChannelDetailStat& channel) {
        const cFrequency frequency = FrequencyFromText(text);
        // The parsed frequency is stored as separate days, hours and minutes.
        channel.SetFrequency(frequency.Days, frequency.Hours, frequency.Minutes);
    });
}

void cChannelDetailModel::SetRefreshAsap(int row, bool asap) {
    Edit(row, [asap](cChannelDetailStat& channel) {
        const QDateTime now = LocalNow();
        // Called at 10:00 with asap false, the next update becomes 11:00, because 3600 seconds are
        // added; with asap true it becomes 10:00.
        channel.SetNextUpdate(DateTimeToText(asap ? now : now.addSecs(3600)));
    });
}

void cChannelDetailModel::SetDefaultEnclosureStatus(int row, uint8_t status) {
    Edit(row, [status](cChannelDetailStat& channel) { channel.SetDefaultEnclosureStatus(status); });
}

bool cChannelDetailModel::ApplyChanges() {
    // RunGuarded logs any failure and returns false; only then are the rows read again, which also
    // discards the unapplied edits.
    if (RunGuarded("applying channel changes", [this] { FDatabase.SaveAllInTransaction(); }))
        return true;
    Requery();
    return false;
}

void cChannelDetailModel::Edit(int row,
                               const std::function<void(cChannelDetailStat& channel)>& edit) {
    // Row yields null for a row out of range, such as -1 when nothing is selected, so the edit is
    // skipped and no signal is sent.
    if (!Row(row))
        return;
    edit(*Table().Record(row));
    // The signal spans columns 0 to 6, so every cell of the edited row repaints.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

QVariant cChannelDetailModel::data(const QModelIndex& index, int role) const {
    // An invalid index, or a row that no longer exists, answers every role with an empty value.
    const cChannelDetailStat* channel = index.isValid() ? Row(index.row()) : nullptr;
    if (!channel)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case IdColumn:
            return QString::number(channel->Id());
        case TitleColumn:
            return channel->Title();
        case LastUpdateOkColumn:
            return FlagShown(channel->IsLastUpdateOk());
        case LastUpdateColumn:
            return channel->LastUpdateTime_UTC();
        case TotalColumn:
            return channel->Total();
        case UnreadColumn:
            return channel->Unread();
        case NewColumn:
            return channel->New();
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        // The ID column and every column from TotalColumn onward (Total, Unread, New) are
        // right-aligned; the text columns keep the default alignment.
        if (index.column() == IdColumn || index.column() >= TotalColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case ChannelIdRole:
        return QVariant::fromValue<qint64>(channel->Id());
    case TitleRole:
        return channel->Title();
    case DescriptionRole:
        return channel->Description();
    case LastUpdateOkRole:
        return FlagShown(channel->IsLastUpdateOk());
    case LastUpdateRole:
        return channel->LastUpdateTime_UTC();
    case ChannelUrlRole:
        return channel->ChannelURL();
    case CountersRole:
        // A channel with 12 items, 3 unread and 1 new gives "12 3 1".
        return QStringLiteral("%1 %2 %3")
            .arg(channel->Total())
            .arg(channel->Unread())
            .arg(channel->New());
    case FrequencyRole:
        return FrequencyText(channel->Frequency());
    case NextUpdateRole:
        return channel->NextUpdateDateTime_UTC();
    case LastDownloadFailureRole:
        // A channel with no recorded failure gets an empty string from the hash.
        return FDownloadFailures.value(channel->Id());
    case DefaultEnclosureStatusRole:
        return int(channel->DefaultEnclosureStatus());
    default:
        return QVariant();
    }
}
