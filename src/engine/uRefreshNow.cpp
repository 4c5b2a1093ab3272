#include "engine/uRefreshNow.h"

#include "engine/uStatJobs.h"
#include "engine/uThreadPool.h"
#include "engine/uUpdateJob.h"
#include "ingest/uChannel.h"
#include "model/uOMChannelFetch.h"
#include "storage/uSQLLiteImp.h"

#include <QHash>

namespace {

// A channel's job rebuilds one flagged channel per run; the category job
// rebuilds every flagged category, the ones the channels flagged included.
// That job opens a connection of its own and makes two synced commits, so
// it runs only when a category is flagged or has no counters yet: a
// refresh of unchanged feeds changes none.
void RecomputeFlaggedCounters(cSQLDatabase& database) {
    int64_t flagged = 0;
    while (FlaggedChannel(database, flagged))
        cChannelStatJob().Run();
    if (CategoryCountersWanted(database))
        cCategoryStatJob().Run();
}

} // namespace

QList<int64_t> ChannelsToRefresh(cSQLDatabase& database, bool everyChannel) {
    // Identifiers only: the rows of thousands of channels would be loaded
    // whole before the first fetch began.
    return everyChannel ? AllChannelIds(database) : DueChannelIds(database);
}

cRefreshNow::cRefreshNow(cSQLDatabase& database, const QList<int64_t>& channelIds)
    : FDatabase(database), FChannelIds(channelIds), FFaultsBefore(LastDatabaseFault().Serial),
      FItemsBefore(ItemsStoredAsNew()) {}

void QueueChannelUpdates(cThreadPool& pool, const QList<int64_t>& channelIds) {
    for (int64_t id : channelIds)
        if (!pool.IsChannelUpdateQueued(id))
            pool.AddJob(std::make_unique<cUpdateJob>(id));
}

void cRefreshNow::Queue(cThreadPool& pool) const {
    QueueChannelUpdates(pool, FChannelIds);
}

cRefreshOutcome cRefreshNow::Finish() {
    // The worker pool discards what the jobs raise, and a job records a
    // failed save as a failed update: a fault of the file would otherwise
    // read as channels that failed.
    RaiseDatabaseFaultSince(FFaultsBefore);
    RecomputeFlaggedCounters(FDatabase);
    const QHash<int64_t, cChannelFetchOutcome> known = ReadChannelFetchOutcomes(FDatabase);
    cRefreshOutcome outcome;
    for (int64_t id : FChannelIds) {
        const cChannelFetchOutcome channel = known.value(id);
        if (channel.Succeeded) {
            ++outcome.Refreshed;
            if (channel.Status == 304)
                ++outcome.NotModified;
            continue;
        }
        outcome.Failures.append({id, channel.Title, channel.Url, channel.Reason});
    }
    outcome.NewItems = static_cast<int>(ItemsStoredAsNew() - FItemsBefore);
    // The statistics jobs swallow their errors too.
    RaiseDatabaseFaultSince(FFaultsBefore);
    return outcome;
}
