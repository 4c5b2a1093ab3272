/*
 * Lists every channel with its counters and its last fetch result, to show which feeds update and
 * which fail. Left joins keep a channel that has no ChannelStat or ChannelFetch row, with zeros
 * and an empty reason in their place. UpdateState then sorts each row into Ok, New or Failed from
 * the update flag and time.
 */
#include "readmodels/uChannelState.h"

#include "readmodels/uLanguageCode.h"

namespace {

// The "where 1 = 1" lets every optional condition start with " and".
const QString ChannelStateHead = QStringLiteral(
    "select c.ID, c.Title, c.ChannelURL, c.LastUpdateTime_UTC, c.IsLastUpdateOk, "
    "coalesce(s.Total, 0), coalesce(s.Unread, 0), coalesce(s.New, 0), "
    "coalesce(f.HttpStatus, 0), coalesce(f.FailureReason, '') from Channel c "
    "left join ChannelStat s on s.ChannelId = c.ID left join ChannelFetch f on f.ChannelId = c.ID "
    "where 1 = 1");

// Numbers 6, 7 and 8 are result columns: total, unread and new. The trailing c.ID breaks ties, so
// rows with equal counts keep a stable order.
const QString Orders[] = {
    QStringLiteral(" order by c.Title, c.ID"),
    QStringLiteral(" order by c.LastUpdateTime_UTC desc, c.ID"),
    QStringLiteral(" order by 6 desc, c.ID"),
    QStringLiteral(" order by 7 desc, c.ID"),
    QStringLiteral(" order by 8 desc, c.ID"),
};

} // namespace

bool cChannelState::LoadFromRow() {
    cSQLRecord::LoadFromRow();
    F.Id = ReadInt64(0);
    F.Title = ReadText(1);
    F.ChannelURL = ReadText(2);
    F.LastUpdateTime_UTC = ReadText(3);
    F.IsLastUpdateOk = ReadFlag(4);
    F.Total = ReadInt(5);
    F.Unread = ReadInt(6);
    F.New = ReadInt(7);
    F.HttpStatus = ReadInt(8);
    F.FailureReason = ReadText(9);
    return true;
}

void cChannelState::Recycle() {
    cSQLRecord::Recycle();
    F = {};
}

cChannelState::State cChannelState::UpdateState() const {
    if (F.IsLastUpdateOk)
        return State::Ok;
    // An empty last update time means the channel was never updated: New, not Failed.
    return F.LastUpdateTime_UTC.isEmpty() ? State::New : State::Failed;
}

cChannelStateTable::cChannelStateTable(cSQLDatabase& database)
    : cSQLTable(database, RecordClassOf<cChannelState>()) {}

void cChannelStateTable::QueryChannelStates(int order, const QString& titleFilter,
                                            bool failingOnly) {
    QString text = ChannelStateHead;
    // Matches exactly the rows UpdateState calls Failed.
    if (failingOnly)
        text += QStringLiteral(" and c.IsLastUpdateOk = 0 and c.LastUpdateTime_UTC <> ''");
    if (!titleFilter.isEmpty())
        text += QStringLiteral(" and c.Title like ") % LikePattern(titleFilter);
    // An order outside 0 to 4 falls back to sorting by title.
    Query(text % Orders[order >= 0 && order < 5 ? order : 0]);
}
