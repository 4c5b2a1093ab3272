/*
 * Runs cUpdateJob directly, and once through a one-worker cThreadPool, against a local test server
 * and the fixture's database, then reads back Channel, ChannelStat, CategoryStat, ChannelFetch and
 * ActionLog rows with SQL to check what a refresh writes. The cases cover a stored refresh, a
 * store without the counter rebuild that cChannelStatJob later completes, an empty reply, a
 * not-modified reply, a channel that does not exist, a pooled connection kept between jobs, and a
 * fetch cut off by AbortTransfers.
 */
#include "engine/uUpdateJob.h"

#include "EngineFixture.h"
#include "TestHttpServer.h"
#include "engine/uMainThreadDispatcher.h"
#include "engine/uStatJobs.h"
#include "engine/uThreadPool.h"
#include "ingest/uChannel.h"
#include "ingest/uHTTP.h"
#include "storage/uDTFormat.h"

#include <atomic>
#include <future>

namespace {

class UpdateJob : public EngineFixture {
protected:
    // Adds a channel pointing at the server path and returns its new id.
    int64_t Subscribe(const std::string& path) {
        cChannelTable channels(Database);
        return channels.AddChannel(Server.Url(path));
    }
    // The bytes QueryText returns are read as UTF-8, so they compare with QString literals.
    QString Text(const QString& query) { return QString::fromUtf8(Database.QueryText(query)); }

    cTestHttpServer Server;
};

cTestEndpoint Feed(const QByteArray& body) {
    cTestEndpoint endpoint;
    endpoint.Body = body;
    return endpoint;
}

// The channel's Tech and the first item's Sport are the two distinct categories counted in
// CategoryStat below.
const QByteArray TwoItems = "<rss><channel><title>Daily</title><category>Tech</category>"
                            "<item><guid>a</guid><category>Sport</category></item>"
                            "<item><guid>b</guid></item></channel></rss>";

} // namespace

TEST_F(UpdateJob, ASuccessfulRefreshRebuildsTheChannelRowAndFlagsItsCategories) {
    auto feed = Server.Serve("/feed", Feed(TwoItems));
    const int64_t id = Subscribe("/feed");
    cUpdateJob(id).Run();
    // After one refresh and a category statistics run, both category rows are recalculated, with
    // NeedRecalc 0.
    cCategoryStatJob().Run();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CategoryStat where NeedRecalc = 0")), 2);

    // A second refresh of the same feed keeps one ChannelStat row; 2/2/2 with NeedRecalc 0 shows
    // the job rebuilt the counters itself, and both category rows are flagged again.
    cUpdateJob(id).Run();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ChannelStat")), 1);
    EXPECT_EQ(Text(QStringLiteral("select Total || '/' || Unread || '/' || New || '/' || "
                                  "NeedRecalc from ChannelStat")),
              QStringLiteral("2/2/2/0"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CategoryStat where NeedRecalc <> 0")), 2);
    // Each of the two runs logged one update entry.
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from ActionLog where Action = 'update channel'")), 2);
    EXPECT_EQ(Text(QStringLiteral("select Detail from ActionLog where Action = 'update channel' "
                                  "order by EntryNo")),
              QString())
        << "the first run logs the title stored before it: none yet";
}

// A store made without the rebuild (as by a caller that gives none).
TEST_F(UpdateJob, CountersOfARefreshCutOffBeforeTheirRebuildAreLeftToTheStatisticsJob) {
    auto feed = Server.Serve("/feed", Feed(TwoItems));
    const int64_t id = Subscribe("/feed");
    // Calls UpdateFromFeed on the opened channel's record, skipping the job's counter rebuild.
    const auto storeOnly = [&] {
        cChannelTable channels(Database);
        channels.OpenChannel(id);
        return channels.Record(0)->UpdateFromFeed();
    };
    const QString counters = QStringLiteral(
        "select Total || '/' || Unread || '/' || New || '/' || NeedRecalc from ChannelStat");

    ASSERT_EQ(storeOnly(), UpdateResult::Stored);
    // After a first store the counters stay at zero with NeedRecalc -1, left for cChannelStatJob.
    EXPECT_EQ(Text(counters), QStringLiteral("0/0/0/-1")) << "a first refresh";
    cChannelStatJob().Run();
    EXPECT_EQ(Text(counters), QStringLiteral("2/2/2/0"));

    // Serves a body with a third item at the same path; the store keeps the old 2/2/2 marked -1
    // until the statistics job brings them to 3.
    auto more = Server.Serve("/feed", Feed(QByteArray(TwoItems).replace(
                                          "</channel>", "<item><guid>c</guid></item></channel>")));
    ASSERT_EQ(storeOnly(), UpdateResult::Stored);
    EXPECT_EQ(Text(counters), QStringLiteral("2/2/2/-1")) << "a later refresh";
    cChannelStatJob().Run();
    EXPECT_EQ(Text(counters), QStringLiteral("3/3/3/0"));
}

TEST_F(UpdateJob, AFailedRefreshLeavesTheStatisticsAlone) {
    // An empty body makes the refresh fail.
    auto feed = Server.Serve("/feed", Feed(QByteArray()));
    const int64_t id = Subscribe("/feed");
    // Seeds a ChannelStat row with values the failed refresh must leave as they are.
    Database.Execute(QStringLiteral("insert into ChannelStat values(%1,9,9,9,'old',-1)").arg(id));
    cUpdateJob(id).Run();
    EXPECT_EQ(Text(QStringLiteral("select Total || ComputedAt || NeedRecalc from ChannelStat")),
              QStringLiteral("9old-1"));
}

TEST_F(UpdateJob, ANotModifiedFeedIsLoggedAndLeavesTheCountersAsTheyWere) {
    cTestEndpoint unchanged = Feed(TwoItems);
    // With an ETag and a conditional endpoint, the second run sends the stored ETag back in
    // If-None-Match.
    unchanged.Headers = {{"ETag", "\"1\""}};
    unchanged.Conditional = true;
    auto feed = Server.Serve("/feed", unchanged);
    const int64_t id = Subscribe("/feed");
    cUpdateJob(id).Run();
    // Marks the row so that any rewrite by the second run would show.
    Database.Execute(QStringLiteral("update ChannelStat set ComputedAt = 'before'"));
    cUpdateJob(id).Run();
    EXPECT_EQ(Server.Requests().back().IfNoneMatch, "\"1\"");
    EXPECT_EQ(Text(QStringLiteral("select ComputedAt || NeedRecalc from ChannelStat")),
              QStringLiteral("before0"));
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from ActionLog where Action = 'update channel'")), 2);
    // Count returns the single value here, so the one channel's flag is expected to be -1 after
    // the not-modified reply.
    EXPECT_EQ(Count(QStringLiteral("select IsLastUpdateOk from Channel")), -1);
}

TEST_F(UpdateJob, AVanishedChannelRaisesAndWritesNothing) {
    try {
        // The fresh database has no channel 42.
        cUpdateJob(42).Run();
        FAIL() << "no error";
    } catch (const EVelmoraError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("no channel for channel id42"));
    }
    // Nothing is logged when the channel is missing.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ActionLog")), 0);
}

namespace {

// Keeps the pool's one worker busy until the test opens its gate.
class cGateJob : public cBaseJob {
public:
    cGateJob(cGate& gate, std::atomic<bool>& started) : FGate(gate), FStarted(started) {}
    void Run() override {
        FStarted = true;
        FGate.Wait();
    }
    QString ThreadName() const override { return QStringLiteral("cGateJob"); }

private:
    cGate& FGate;
    std::atomic<bool>& FStarted;
};

} // namespace

TEST_F(UpdateJob, AConnectionKeptBetweenJobsPinsNoSnapshot) {
    auto feed = Server.Serve("/feed", Feed(TwoItems));
    auto other = Server.Serve("/other", Feed(TwoItems));
    const int64_t first = Subscribe("/feed");
    cGate gate;
    std::atomic<bool> held{false};
    cDirectDispatcher dispatcher;
    cThreadPool pool(1, dispatcher);
    // Whatever fails below, the worker is let go before the pool stops.
    const std::unique_ptr<cGate, void (*)(cGate*)> release(&gate,
                                                           [](cGate* held) { held->Open(); });
    // The update runs first on the one worker, then the gate job keeps that worker, and with it
    // any connection it kept, alive.
    pool.AddJob(std::make_unique<cUpdateJob>(first));
    pool.AddJob(std::make_unique<cGateJob>(gate, held));
    ASSERT_TRUE(Eventually([&] { return held.load(); }));
    // A kept connection holding a read snapshot would make this checkpoint
    // busy, and would not see the channel added now.
    EXPECT_EQ(Count(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")), 0) << "busy";
    // The channel is added while the worker holds its connection; the second update must still see
    // it.
    const int64_t second = Subscribe("/other");
    pool.AddJob(std::make_unique<cUpdateJob>(second));
    gate.Open();
    EXPECT_TRUE(Eventually([&] { return pool.QueuedJobCount() == 0; }));
    // Both channels were refreshed.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from Channel where IsLastUpdateOk <> 0")), 2);
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from ActionLog where Action = 'update channel'")), 2);
}

// A stop cuts the fetch off: the feed did not fail, so nothing says it did,
// and it is still due at the next start; but a server that asked to wait
// has said so in its headers before its body was cut.
TEST_F(UpdateJob, AFetchCutOffByTheProgramStoppingLeavesTheChannelAsItWas) {
    // Two cases: a plain 200 reply, and a 429 with a Retry-After of 7200 seconds.
    const struct {
        int status;
        const char* retryAfter;
        const char* stateAfter;
        const char* reason;
    } cases[] = {
        {200, nullptr, "-1|2026/01/02 03:04:05|", ""},
        {429, "7200", nullptr, "HTTP 429 Too Many Requests"},
    };
    for (const auto& row : cases) {
        cTestEndpoint slow = Feed(TwoItems);
        slow.Status = row.status;
        if (row.retryAfter)
            slow.Headers.push_back({"Retry-After", row.retryAfter});
        // One byte per 100 ms keeps the fetch in progress when it is aborted.
        slow.TrickleBytes = 1;
        slow.TrickleInterval = std::chrono::milliseconds(100);
        // A path per status gives each case its own route and channel.
        const std::string path = "/feed" + std::to_string(row.status);
        auto feed = Server.Serve(path, slow);
        const int64_t id = Subscribe(path);
        // Seeds a known prior state with an empty next-update time, so the 200 case can check that
        // it is unchanged.
        Database.Execute(QStringLiteral("update Channel set IsLastUpdateOk = -1, "
                                        "LastUpdateTime_UTC = '2026/01/02 03:04:05', "
                                        "NextUpdateDateTime_UTC = '' where ID = %1")
                             .arg(id));
        const size_t requestsBefore = Server.Requests().size();
        auto update = std::async(std::launch::async, [id] { cUpdateJob(id).Run(); });
        // Waits until this case's request reaches the server before aborting.
        while (Server.Requests().size() == requestsBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Aborts every transfer in the process, cutting the running fetch.
        cHTTP::AbortTransfers();
        // The 20 s bound makes a hung job fail the test instead of blocking it.
        ASSERT_EQ(update.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // get rethrows any exception from Run, so a cut fetch must not raise.
        update.get();
        const QString state =
            Text(QStringLiteral("select IsLastUpdateOk || '|' || "
                                "LastUpdateTime_UTC || '|' || "
                                "NextUpdateDateTime_UTC from Channel where ID = %1")
                     .arg(id));
        const QString reason =
            Text(QStringLiteral("select ifnull((select FailureReason from ChannelFetch where "
                                "ChannelId = %1), '')")
                     .arg(id));
        // Only the 429 case records a failure reason.
        EXPECT_EQ(reason, QString::fromLatin1(row.reason)) << row.status;
        if (row.retryAfter) {
            // For 429 the flag becomes 0 and the next update lies more than 7000 s ahead, keeping
            // the server's Retry-After.
            EXPECT_TRUE(state.startsWith(QStringLiteral("0|"))) << state.toStdString();
            const QDateTime next = TextToDateTime(state.section(u'|', 2));
            EXPECT_GT(LocalNow().secsTo(next), 7000) << "the server's two hours are kept";
        } else {
            // For 200 the row is exactly the seeded one.
            EXPECT_EQ(state, QString::fromLatin1(row.stateAfter));
        }
    }
}
