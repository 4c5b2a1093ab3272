#include "engine/uUpdateJob.h"

#include "engine/uJobDatabase.h"
#include "engine/uStatJobs.h"
#include "ingest/uChannel.h"
#include "storage/uRefId.h"
#include "storage/uSQLDataTabRec.h"
#include "storage/uSQLValue.h"

QString cUpdateJob::ThreadName() const {
    return QStringLiteral("cUpdateJob ") % NumberText(ChannelId);
}

void cUpdateJob::Run() {
    cJobDatabase connection;
    cSQLDatabase& database = connection.Database();
    cChannelTable channels(database);
    channels.OpenChannel(ChannelId);
    if (channels.Count() == 0)
        throw EVelmoraError(QStringLiteral("no channel for channel id") % NumberText(ChannelId));
    // Logged with the attempt, before the fetch; the counters are rebuilt
    // with the items they count. Unchanged or failed, so are they.
    channels.Record(0)->UpdateFromFeed(
        {ActionLogStatement(ActionLogSource, QStringLiteral("update channel"),
                            channels.Record(0)->Title())},
        [this] { return ChannelStatisticsStatements(ChannelId); });
}
