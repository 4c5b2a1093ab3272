/*
 * Tests the enclosure and page download jobs against a local test HTTP server. The fixture empties
 * the cache folder, seeds Enclosure or Node rows in a chosen download state, runs one job, and
 * then reads back the state, the cached file and the server's request log. The cases cover one
 * item per run, failure cleanup, transfers cut short by the server or by the engine stopping,
 * memory use while streaming, the size cap and disk reserve, and resuming with Range and If-Range.
 * Interrupted downloads are left at dsRunning until RequestInterruptedDownloadsAgain sets them
 * back to dsRequested.
 */
#include "engine/uDownloadStates.h"
#include "engine/uEnclosureJob.h"
#include "engine/uEnginePresence.h"
#include "engine/uHTMLDownloadJob.h"

#include "EngineFixture.h"
#include "TestHttpServer.h"
#include "engine/uMainThreadDispatcher.h"
#include "engine/uThUpdateScheduler.h"
#include "engine/uThreadPool.h"
#include "ingest/uHTTP.h"
#include "model/uOMEnclosure.h"
#include "model/uOMEnclosureTransfer.h"
#include "storage/uPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <thread>

namespace {

class Downloads : public EngineFixture {
protected:
    // Removes every file left in the cache folder, so each test's CacheFiles list and existence
    // checks see only what that test made.
    Downloads() {
        QDir cache(GetConfig().CacheFolder);
        for (const QString& name : cache.entryList(QDir::Files))
            cache.remove(name);
    }
    void AddEnclosure(int64_t id, const QString& url, int status) {
        // Positional insert of id, url, two empty middle columns and status;
        // TheLengthAFeedDeclaresIsNoCap fills the middle columns itself.
        Database.Execute(QStringLiteral("insert into Enclosure values(%1,'%2','','',%3)")
                             .arg(id)
                             .arg(url)
                             .arg(status));
    }
    void AddNode(int64_t id, const QString& link, int pageState) {
        // Every node hangs under channel 1; IsDownloaded holds the page's download state, using
        // the same ds values as enclosures.
        Database.Execute(
            QStringLiteral("insert into Node (ID, ParentChannelId, Link, IsDownloaded) "
                           "values(%1,1,'%2',%3)")
                .arg(id)
                .arg(link)
                .arg(pageState));
    }
    int EnclosureStatus(int64_t id) {
        // Count is used here to read the single Status value of the row, not a row count.
        return Count(QStringLiteral("select Status from Enclosure where ID = %1").arg(id));
    }
    int PageState(int64_t id) {
        return Count(QStringLiteral("select IsDownloaded from Node where ID = %1").arg(id));
    }
    // Appends the name with no separator added, so it relies on CacheFolder ending in one.
    static QString CacheFile(const QString& name) { return GetConfig().CacheFolder + name; }
    static QByteArray Contents(const QString& name) {
        QFile file(CacheFile(name));
        // A missing file reads as "(no file)" rather than an empty array, so a comparison with an
        // expected body fails readably.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }
    static QStringList CacheFiles() { return QDir(GetConfig().CacheFolder).entryList(QDir::Files); }
    QString FailureReason(int64_t id) { return ReadEnclosureTransfer(Database, id).FailureReason; }
    // A fresh job is built for each run; the helpers are static so they can be handed to
    // std::thread directly.
    static void RunEnclosureJob() { cEnclosureJob().Run(); }
    static void RunPageJob() { cHTMLDownloadJob().Run(); }

    cTestHttpServer Server;
};

// Defaults to a 200 reply typed audio/mpeg, as an enclosure host would send.
cTestEndpoint Answer(const QByteArray& body, int status = 200,
                     const std::string& type = "audio/mpeg") {
    cTestEndpoint endpoint;
    endpoint.Status = status;
    endpoint.Body = body;
    endpoint.ContentType = type;
    return endpoint;
}

// The download limits for one test; the defaults come back after it.
class cScopedDownloadLimits {
public:
    // Changes the process-wide preferences; the destructor resets both to their defaults, not to
    // whatever was set before.
    cScopedDownloadLimits(qint64 capBytes, qint64 reserveBytes) {
        cPreferences::SetEnclosureSizeCapBytes(capBytes);
        cPreferences::SetDiskReserveBytes(reserveBytes);
    }
    ~cScopedDownloadLimits() {
        cPreferences::SetEnclosureSizeCapBytes(cPreferences::DefaultEnclosureSizeCapBytes);
        cPreferences::SetDiskReserveBytes(cPreferences::DefaultDiskReserveBytes);
    }
};

// Turns on range support and an ETag, so a second fetch can carry Range and If-Range headers.
cTestEndpoint Resumable(const QByteArray& body, const std::string& etag) {
    cTestEndpoint endpoint = Answer(body);
    endpoint.Ranges = true;
    endpoint.Headers = {{"ETag", etag}};
    return endpoint;
}

// One field of /proc/self/status, in KiB.
qint64 MemoryKiB(const char* field) {
    // Linux only; returns -1 when the file cannot be opened or the field is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// From here on, the peak resident size counts from the present size.
bool ResetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs resets the peak resident size (VmHWM) to the current one; success
    // needs the one byte written.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// Three enclosures: two requested, one only offered; each run takes one requested row, and the
// file is named by id plus the URL's extension.
TEST_F(Downloads, EachRunDownloadsTheFirstRequestedEnclosureUnderItsIdAndExtension) {
    auto first = Server.Serve("/show/episode.mp3", Answer("first episode"));
    auto second = Server.Serve("/show/second.ogg", Answer("second episode"));
    AddEnclosure(31, Server.Url("/show/episode.mp3"), dsRequested);
    // Podcast hosts often answer through redirects.
    auto redirects = Server.RedirectChain("/moved/second.ogg", 2, "/show/second.ogg");
    AddEnclosure(32, Server.Url("/moved/second.ogg"), dsRequested);
    AddEnclosure(33, Server.Url("/show/offered.mp3"), dsOffered);

    RunEnclosureJob();
    EXPECT_EQ(EnclosureStatus(31), dsDownloaded);
    EXPECT_EQ(Contents(QStringLiteral("31.mp3")), QByteArray("first episode"));
    // The first run downloads only enclosure 31, leaving 32 for the next run.
    EXPECT_EQ(EnclosureStatus(32), dsRequested) << "one enclosure per run";

    RunEnclosureJob();
    EXPECT_EQ(EnclosureStatus(32), dsDownloaded);
    EXPECT_EQ(Contents(QStringLiteral("32.ogg")), QByteArray("second episode"));

    RunEnclosureJob();
    EXPECT_EQ(EnclosureStatus(33), dsOffered) << "only requested enclosures are downloaded";
    // entryList sorts by name, so the list is exactly the two downloaded files and the offered row
    // created none.
    EXPECT_EQ(CacheFiles(), (QStringList{QStringLiteral("31.mp3"), QStringLiteral("32.ogg")}));
}

TEST_F(Downloads, AFailedTransferMarksTheEnclosureFailedAndLeavesNoFile) {
    // A 404 still returns a body, so this case checks that a body is not kept when the status
    // fails.
    auto missing = Server.Serve("/missing.mp3", Answer("<html>Not found</html>", 404, "text/html"));
    const struct {
        int64_t Id;
        QString Url;
        const char* File;
    } cases[] = {
        {41, Server.Url("/missing.mp3"), "41.mp3"},
        // No extension after a dotted host: the file is named by the id alone.
        {42, QStringLiteral("http://media.invalid/episode"), "42"},
        {43, QStringLiteral("http://127.0.0.1:1/refused.mp3"), "43.mp3"},
    };
    // Each case gets its own run, since one run takes only one requested enclosure.
    for (const auto& row : cases) {
        AddEnclosure(row.Id, row.Url, dsRequested);
        RunEnclosureJob();
        EXPECT_EQ(EnclosureStatus(row.Id), dsFailed) << row.Url.toStdString();
        EXPECT_FALSE(QFileInfo::exists(CacheFile(QString::fromLatin1(row.File))))
            << row.Url.toStdString();
    }
}

TEST_F(Downloads, ATransferCutShortMarksTheEnclosureFailedAndDeletesWhatArrived) {
    // 4096 bytes sent 64 at a time every 20 ms take 64 pieces, about 1.3 s, leaving time to watch
    // the file grow and cut it.
    cTestEndpoint trickle = Answer(QByteArray(4096, 'x'));
    trickle.TrickleInterval = std::chrono::milliseconds(20);
    trickle.TrickleBytes = 64;
    // Held in a unique_ptr so the route can be destroyed mid-transfer.
    auto route = std::make_unique<cTestHttpServer::cRoute>(Server.Serve("/slow.mp3", trickle));
    AddEnclosure(44, Server.Url("/slow.mp3"), dsRequested);

    // The job runs on its own thread so the test can watch the partial file while it downloads.
    std::thread job(RunEnclosureJob);
    const bool arriving = Eventually([] { return QFileInfo(CacheFile("44.mp3")).size() > 0; });
    EXPECT_EQ(EnclosureStatus(44), dsRunning) << "the list sees the download running";
    route.reset(); // the server cuts the connection
    job.join();

    // Checked only after join: an ASSERT before it would return with the thread still joinable,
    // and its destructor would end the process.
    ASSERT_TRUE(arriving);
    EXPECT_EQ(EnclosureStatus(44), dsFailed);
    EXPECT_FALSE(QFileInfo::exists(CacheFile(QStringLiteral("44.mp3"))));
}

// Unlike a cut by the server, an abort from the engine leaves the row at dsRunning with its
// partial file, for the next start to request again.
TEST_F(Downloads, ADownloadCutOffByTheEngineStoppingIsLeftForTheNextStart) {
    cTestEndpoint trickle = Answer(QByteArray(4096, 'x'));
    trickle.TrickleInterval = std::chrono::milliseconds(20);
    trickle.TrickleBytes = 64;
    auto route = Server.Serve("/slow.mp3", trickle);
    AddEnclosure(45, Server.Url("/slow.mp3"), dsRequested);

    std::thread job(RunEnclosureJob);
    const bool arriving = Eventually([] { return QFileInfo(CacheFile("45.mp3")).size() > 0; });
    cHTTP::AbortTransfers(); // as the pool's shutdown does
    job.join();

    ASSERT_TRUE(arriving);
    EXPECT_EQ(EnclosureStatus(45), dsRunning);
    RequestInterruptedDownloadsAgain(Database);
    EXPECT_EQ(EnclosureStatus(45), dsRequested);
}

// The job began (waiting for the database, say) before the engine stopped:
// its fetch never goes out, and the download is not taken for failed.
TEST_F(Downloads, ADownloadWhoseJobBeganBeforeTheEngineStoppedIsLeftForTheNextStart) {
    auto route = Server.Serve("/later.mp3", Answer("episode"));
    AddEnclosure(46, Server.Url("/later.mp3"), dsRequested);
    {
        // The scope is held while AbortTransfers is called, so the job run inside it is treated as
        // begun before the stop.
        const cHTTP::cTransferScope worker; // as a worker holds it around its job
        cHTTP::AbortTransfers();
        RunEnclosureJob();
    }
    // Nothing reached the server, yet the row stays at dsRunning instead of dsFailed.
    EXPECT_TRUE(Server.Requests().empty());
    EXPECT_EQ(EnclosureStatus(46), dsRunning);
}

TEST_F(Downloads, ALargeEnclosureStreamsToItsFileWithoutGrowingTheProcess) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread sanitizer's shadow memory counts in the resident size";
#endif
    // 50 × 1024 × 1024 = 52,428,800 bytes of the server's byte pattern.
    constexpr qint64 Size = 50 * 1024 * 1024;
    cTestEndpoint large;
    large.PatternBytes = Size;
    auto route = Server.Serve("/large.mp3", large);
    AddEnclosure(45, Server.Url("/large.mp3"), dsRequested);

    // Peak growth is VmHWM after the run minus VmRSS before it; the 8 MiB bound means the 50 MiB
    // body cannot have been held in memory whole.
    ASSERT_TRUE(ResetPeakMemory());
    const qint64 before = MemoryKiB("VmRSS");
    RunEnclosureJob();
    const qint64 growth = MemoryKiB("VmHWM") - before;

    EXPECT_EQ(EnclosureStatus(45), dsDownloaded);
    EXPECT_LT(growth, 8 * 1024) << "peak resident growth in KiB while 50 MiB went to the file";
    QFile file(CacheFile(QStringLiteral("45.mp3")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.size(), Size);
    qint64 mismatches = 0;
    // Reads 1 MiB pieces and compares each byte with PatternByte at its absolute offset, so a
    // dropped or doubled piece shows as mismatches.
    for (qint64 offset = 0; offset < Size;) {
        const QByteArray piece = file.read(1024 * 1024);
        for (qsizetype index = 0; index < piece.size(); ++index)
            mismatches += piece[index] != PatternByte(offset + index);
        offset += piece.size();
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(Downloads, EachRunSavesTheFirstRequestedPageAndAFailedOneKeepsNoFile) {
    auto page = Server.Serve(
        "/article.html", Answer("<html><head><title>Article</title></head><body>Text</body></html>",
                                200, "text/html"));
    AddNode(51, Server.Url("/article.html"), dsRequested);
    AddNode(52, Server.Url("/gone.html"), dsRequested);
    // Saved by an earlier request; the page has gone since.
    QFile earlier(CacheFile(QStringLiteral("52.mht")));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier copy");
    earlier.close();

    // Pages are saved as id.mht; one run saves only node 51.
    RunPageJob();
    EXPECT_EQ(PageState(51), dsDownloaded);
    EXPECT_TRUE(Contents(QStringLiteral("51.mht")).contains("<title>Article</title>"));
    EXPECT_EQ(PageState(52), dsRequested) << "one page per run";

    RunPageJob();
    // The failed refetch of 52 also removes the earlier copy, so a failed page keeps no file.
    EXPECT_EQ(PageState(52), dsFailed);
    EXPECT_FALSE(QFileInfo::exists(CacheFile(QStringLiteral("52.mht"))));
}

// Rows left at dsRunning with no live claim are requested again when the scheduler starts and
// fetched by its first pass; a row claimed by this process is not.
TEST_F(Downloads, DownloadsLeftRunningAreRequestedAgainWhenTheEngineStarts) {
    auto episode = Server.Serve("/episode.mp3", Answer("episode"));
    auto page = Server.Serve("/page.html", Answer("<title>Page</title>", 200, "text/html"));
    // Left at downloading by a process that ended in the middle.
    AddEnclosure(61, Server.Url("/episode.mp3"), dsRunning);
    AddNode(62, Server.Url("/page.html"), dsRunning);
    // Being downloaded by this process.
    AddEnclosure(63, Server.Url("/episode.mp3"), dsRequested);
    // The claim moves 63 from dsRequested to dsRunning, as a download in progress in this process
    // would.
    cDownloadClaim running(Database, EnclosureDownloads, 63);
    ASSERT_TRUE(running.Taken());
    ASSERT_EQ(EnclosureStatus(63), dsRunning);

    cDirectDispatcher dispatcher;
    cThreadPool pool(2, dispatcher);
    {
        // The scheduler is destroyed at the end of the block, before the pool shuts down.
        cThUpdateScheduler scheduler(pool);
        EXPECT_TRUE(Eventually([&] {
            return EnclosureStatus(61) == dsDownloaded && PageState(62) == dsDownloaded;
        })) << "the first pass's jobs fetch them";
    }
    pool.Shutdown();
    EXPECT_EQ(EnclosureStatus(63), dsRunning) << "a download of this process is not taken twice";
    EXPECT_EQ(Contents(QStringLiteral("61.mp3")), QByteArray("episode"));
}

// While another cEnginePresence is held, the scheduler's passes leave rows at dsRunning alone,
// since the other engine may still be fetching them.
TEST_F(Downloads, AnEngineStartedBesideAnotherLeavesDownloadsAtDownloadingToIt) {
    auto episode = Server.Serve("/episode.mp3", Answer("episode"));
    AddEnclosure(64, Server.Url("/episode.mp3"), dsRunning);
    cDirectDispatcher dispatcher;
    cThreadPool pool(2, dispatcher);
    {
        // Another process's engine, fetching it.
        const cEnginePresence other;
        ASSERT_TRUE(other.StartedAlone());
        // Passes are counted from the 'next schedule' log rows, so the check on 64 runs only after
        // at least one pass has finished.
        const QString passes =
            QStringLiteral("select count(*) from ActionLog where Action = 'next schedule'");
        const int passesBefore = Count(passes);
        cThUpdateScheduler scheduler(pool);
        EXPECT_TRUE(Eventually([&] { return Count(passes) > passesBefore; }));
        EXPECT_EQ(EnclosureStatus(64), dsRunning);
    }
    pool.Shutdown();
    EXPECT_FALSE(QFileInfo::exists(CacheFile(QStringLiteral("64.mp3"))));
}

// Two limits: a body without a length past a 1 MiB cap, and a reserve of free space plus 2^40
// bytes that a 300 KiB body cannot leave. Each must fail with no file and name its limit.
TEST_F(Downloads, ABodyPastTheCapOrTheDiskReserveStopsFailedWithoutItsFileAndSaysWhy) {
    const qint64 freeSpace = QStorageInfo(GetConfig().DataFolder).bytesAvailable();
    ASSERT_GT(freeSpace, 0);
    cTestEndpoint endless;
    endless.Endless = true;
    auto endlessRoute = Server.Serve("/endless.mp3", endless);
    auto small = Server.Serve("/small.mp3", Answer(QByteArray(300 * 1024, 'a')));
    const struct {
        const char* Name;
        std::string Path;
        qint64 Cap;
        qint64 Reserve;
        const char* Reason;
    } cases[] = {
        {"an endless body without a length", "/endless.mp3", 1 << 20,
         cPreferences::DefaultDiskReserveBytes, "size cap"},
        {"a disk with less free space than the reserve", "/small.mp3",
         cPreferences::DefaultEnclosureSizeCapBytes, freeSpace + (qint64(1) << 40), "free space"},
    };
    // Ids start at 70 and are pre-incremented, so the cases use 71 and 72.
    int64_t id = 70;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // Limits are set per case and back to the defaults when the iteration ends.
        const cScopedDownloadLimits limits(row.Cap, row.Reserve);
        AddEnclosure(++id, Server.Url(row.Path), dsRequested);
        RunEnclosureJob();
        EXPECT_EQ(EnclosureStatus(id), dsFailed);
        EXPECT_FALSE(QFileInfo::exists(CacheFile(QStringLiteral("%1.mp3").arg(id))));
        EXPECT_TRUE(FailureReason(id).contains(QLatin1String(row.Reason)))
            << FailureReason(id).toStdString();
        // arg fills %1 between the two literal percent signs, giving the pattern '%size cap%' or
        // '%free space%'; exactly one log row must match.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from ActionLog where Action = 'download "
                                       "enclosure' and Detail like '%%1%'")
                            .arg(QLatin1String(row.Reason))),
                  1);
    }
}

TEST_F(Downloads, TheLengthAFeedDeclaresIsNoCap) {
    auto episode = Server.Serve("/episode.mp3", Answer(QByteArray(100 * 1024, 'e')));
    // The third column holds '1', far below the 102,400-byte body, and the download still
    // completes in full.
    Database.Execute(QStringLiteral("insert into Enclosure values(75,'%1','1','audio/mpeg',%2)")
                         .arg(Server.Url("/episode.mp3"))
                         .arg(dsRequested));
    RunEnclosureJob();
    EXPECT_EQ(EnclosureStatus(75), dsDownloaded);
    EXPECT_EQ(Contents(QStringLiteral("75.mp3")).size(), 100 * 1024);
}

// A first attempt is aborted once at least 1024 bytes are on disk; the second fetch, with the ETag
// "v1" from the first reply, resumes the same file, gets the whole changed file, or gets the whole
// file from a server that ignores ranges.
TEST_F(Downloads, ADownloadStoppedWithTheEngineGoesOnWhereItStoppedWhileTheFileIsTheSame) {
    QByteArray body(8192, '\0');
    for (qsizetype index = 0; index < body.size(); ++index)
        body[index] = PatternByte(index);
    const QByteArray changed(5000, 'n');
    const struct {
        const char* Name;
        cTestEndpoint Second;
        QByteArray Expected;
        bool Resumed;
    } cases[] = {
        {"the same file", Resumable(body, "\"v1\""), body, true},
        {"a changed file", Resumable(changed, "\"v2\""), changed, false},
        {"a server that ignores ranges", Answer(body), body, false},
    };
    int64_t id = 80;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        ++id;
        const std::string path = "/episode" + std::to_string(id) + ".mp3";
        const QString file = QStringLiteral("%1.mp3").arg(id);
        {
            cTestEndpoint trickle = Resumable(body, "\"v1\"");
            trickle.TrickleInterval = std::chrono::milliseconds(20);
            // 256 bytes every 20 ms over 8192 bytes gives 32 pieces, so the abort lands partway
            // through.
            trickle.TrickleBytes = 256;
            // This route lives only for the first attempt; the case's second endpoint is served on
            // the same path afterwards.
            auto route = Server.Serve(path, trickle);
            AddEnclosure(id, Server.Url(path), dsRequested);
            std::thread job(RunEnclosureJob);
            ASSERT_TRUE(Eventually([&] { return QFileInfo(CacheFile(file)).size() >= 1024; }));
            cHTTP::AbortTransfers();
            job.join();
        }
        const qint64 kept = QFileInfo(CacheFile(file)).size();
        ASSERT_GT(kept, 0);
        ASSERT_LT(kept, body.size());
        RequestInterruptedDownloadsAgain(Database);
        auto route = Server.Serve(path, row.Second);
        // Only requests after this count, and the run must make exactly one, carrying the kept
        // length and the first ETag in every case.
        const size_t requestsBefore = Server.Requests().size();
        RunEnclosureJob();

        EXPECT_EQ(EnclosureStatus(id), dsDownloaded);
        EXPECT_EQ(Contents(file), row.Expected);
        const std::vector<cTestRequest> requests = Server.Requests();
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        EXPECT_EQ(requests.back().Range, "bytes=" + std::to_string(kept) + "-");
        EXPECT_EQ(requests.back().IfRange, "\"v1\"");
        // A finished download leaves no resume record behind.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from EnclosureTransfer")), 0)
            << "nothing is left to resume";
    }
}

// Each reply breaks after 1200 bytes, so one run needs three requests: 0–1199, then from 1200,
// then from 2400 for the last 600 bytes of 3000.
TEST_F(Downloads, AConnectionLostMidwayIsGoneOnFromAtOnce) {
    QByteArray body(3000, '\0');
    for (qsizetype index = 0; index < body.size(); ++index)
        body[index] = PatternByte(index);
    // Each reply breaks off after 1200 bytes of what it sends.
    cTestEndpoint breaking = Resumable(body, "\"v1\"");
    breaking.SendOnlyBytes = 1200;
    auto route = Server.Serve("/breaking.mp3", breaking);
    AddEnclosure(91, Server.Url("/breaking.mp3"), dsRequested);

    RunEnclosureJob();
    EXPECT_EQ(EnclosureStatus(91), dsDownloaded);
    EXPECT_EQ(Contents(QStringLiteral("91.mp3")), body);
    std::vector<std::string> ranges;
    for (const cTestRequest& request : Server.Requests())
        ranges.push_back(request.Range);
    EXPECT_EQ(ranges, (std::vector<std::string>{"", "bytes=1200-", "bytes=2400-"}));
}
