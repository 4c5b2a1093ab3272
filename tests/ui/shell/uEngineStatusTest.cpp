/*
 * Tests the engine status line against a thread pool with a direct dispatcher, a local HTTP server
 * and the main database. Each test builds its own pool and TEngineStatus, queues update jobs that
 * stay blocked on a mutex and condition variable until the test opens them, then calls Poll and
 * checks the text, tooltip and fault signal. The init step empties the feed tables first, so
 * counts of new items and failing feeds come only from what that test stores. Fault tests run jobs
 * against a file that is not a database and also open it on the test thread.
 */
#include "ui/shell/uEngineStatus.h"

#include "TestHttpServer.h"
#include "UiTestSupport.h"
#include "engine/uMainThreadDispatcher.h"
#include "engine/uThreadPool.h"
#include "engine/uUpdateJob.h"
#include "storage/uConfig.h"
#include "storage/uSQLDataTabRec.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>

namespace {

// A feed of one item that no earlier feed of the test held.
QByteArray FeedWithANewItem() {
    // The counter persists across calls, so the first body carries "Item 1" and guid item-1, the
    // second "Item 2"; serving channel 1 again in one test still brings exactly one item the
    // database lacks.
    static int served = 0;
    ++served;
    return QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed</title>"
                          "<link>http://example.org/</link><description>d</description><item>"
                          "<title>Item %1</title><link>http://example.org/%1</link>"
                          "<guid>item-%1</guid></item></channel></rss>")
        .arg(served)
        .toUtf8();
}

// A channel whose feed the server serves with one new item.
[[nodiscard]] cTestHttpServer::cRoute ServeChannel(cTestHttpServer& server, int64_t channelId) {
    const std::string path = "/feed" + std::to_string(channelId) + ".rss";
    cSQLDatabase database;
    database.Open(GetConfig().MainDatabasePath());
    // Insert or replace lets the same channel id be served again within one test, as
    // RunPassStoringOneItem does twice, without a key clash.
    database.Execute(QStringLiteral("insert or replace into Channel (ID, Title, ChannelURL, "
                                    "NextUpdateDateTime_UTC) values (%1, 'Feed', '%2', '')")
                         .arg(channelId)
                         .arg(server.Url(path)));
    cTestEndpoint feed;
    feed.Body = FeedWithANewItem();
    // The route is nodiscard; every caller keeps it in a named local until its update has been
    // waited for.
    return server.Serve(path, feed);
}

// A real refresh of the channel, once the test lets it.
class cHeldUpdate : public cUpdateJob {
public:
    cHeldUpdate(int64_t channelId, std::mutex& lock, std::condition_variable& signal, bool& open)
        : cUpdateJob(channelId), FLock(lock), FSignal(signal), FOpen(open) {}
    void Run() override {
        {
            std::unique_lock<std::mutex> hold(FLock);
            // The predicate is checked under the lock, so a release that came before the wait is
            // not lost and a spurious wakeup does not start the job; with open already true the
            // job passes straight through.
            FSignal.wait(hold, [this] { return FOpen; });
        }
        // The lock is released before the refresh, so two held jobs refresh side by side rather
        // than one after the other.
        cUpdateJob::Run();
    }

private:
    // These refer to the test's locals; each test waits for QueuedUpdateCount to reach zero before
    // they go out of scope.
    std::mutex& FLock;
    std::condition_variable& FSignal;
    bool& FOpen;
};

// A job whose database is not one: the worker discards what it raises.
class cFaultyJob : public cBaseJob {
public:
    explicit cFaultyJob(const QString& path) : FPath(path) {}
    // Opening a file that is not a database raises, and nothing here catches it; the test counts
    // on the status noticing that fault.
    void Run() override {
        cSQLDatabase database;
        database.Open(FPath);
    }
    QString ThreadName() const override { return QStringLiteral("cFaultyJob"); }

private:
    QString FPath;
};

} // namespace

class EngineStatusTest : public QObject {
    Q_OBJECT

private slots:
    // Every test starts without feeds.
    void init() {
        cSQLDatabase database;
        database.Open(GetConfig().MainDatabasePath());
        // Clearing these tables lets "No feeds yet" and the new-item counts start from zero in
        // every test.
        for (const char* table : {"Channel", "Node", "ChannelFetch", "ChannelStat"})
            database.Execute(QStringLiteral("delete from ") + QLatin1String(table));
    }

    void showsRunningUpdatesThenWhatTheyBrought() {
        cDirectDispatcher dispatcher;
        cThreadPool pool(2, dispatcher);
        cSQLDatabase database;
        database.Open(GetConfig().MainDatabasePath());
        TEngineStatus status(database, pool, nullptr);
        status.Poll();
        QCOMPARE(status.text(), NoFeedsYet());

        std::mutex lock;
        std::condition_variable signal;
        bool open = false;
        const auto first = ServeChannel(FServer, 1);
        const auto second = ServeChannel(FServer, 2);
        // Both jobs are held, so at the next Poll two updates are pending: "Updating 2 channels".
        pool.AddJob(std::make_unique<cHeldUpdate>(1, lock, signal, open));
        pool.AddJob(std::make_unique<cHeldUpdate>(2, lock, signal, open));
        status.Poll();
        QCOMPARE(status.text(), QStringLiteral("Updating 2 channels"));

        {
            std::lock_guard<std::mutex> hold(lock);
            // Setting the flag under the lock means a job between its predicate check and its wait
            // cannot miss the change; notify_all releases both jobs.
            open = true;
            signal.notify_all();
        }
        // QTRY_COMPARE keeps processing events and rechecking until the pool reports no pending
        // update.
        QTRY_COMPARE(pool.QueuedUpdateCount(), 0);
        status.Poll();
        QVERIFY2(status.text().startsWith(QStringLiteral("Last update ")),
                 qPrintable(status.text()));
        QVERIFY2(status.text().endsWith(QStringLiteral(": 2 new items")),
                 qPrintable(status.text()));
        pool.Shutdown();
    }

    void showsAPassThatBeganAndEndedBetweenTwoLooks() {
        cDirectDispatcher dispatcher;
        cThreadPool pool(2, dispatcher);
        cSQLDatabase database;
        database.Open(GetConfig().MainDatabasePath());
        TEngineStatus status(database, pool, nullptr);
        // Another process stores items while no update runs here: they are
        // not this window's news.
        cSQLDatabase other;
        other.Open(GetConfig().MainDatabasePath());
        other.Execute(QStringLiteral("insert into Node (ParentChannelId, Title) values (1, 'x')"));
        status.Poll();
        QCOMPARE(status.text(), NoFeedsYet());

        RunPassStoringOneItem(pool);
        status.Poll();
        QVERIFY2(status.text().endsWith(QStringLiteral(": 1 new item")), qPrintable(status.text()));
        pool.Shutdown();
    }

    void aPassEndedCountsTheFailingFeedsAndItsHintSaysWhy() {
        cDirectDispatcher dispatcher;
        cThreadPool pool(2, dispatcher);
        cSQLDatabase database;
        database.Open(GetConfig().MainDatabasePath());
        // Channels 71 and 72 failed at their last update, 73 succeeded, and 74 was never updated,
        // so only two count as failing. In the tooltip, 72 has no title and shows its URL, and 71
        // shows its title with the ChannelFetch reason.
        database.Execute(QStringLiteral(
            "insert into Channel (ID, Title, ChannelURL, IsLastUpdateOk, LastUpdateTime_UTC) "
            "values (71, 'Broken', 'http://127.0.0.1:1/b.rss', 0, '2026/12/11 10:00:00'), "
            "(72, '', 'http://127.0.0.1:1/never.rss', 0, '2026/12/11 10:00:00'), "
            "(73, 'Fine', 'http://127.0.0.1:1/f.rss', -1, '2026/12/11 10:00:00'), "
            "(74, 'Not yet', 'http://127.0.0.1:1/n.rss', 0, '')"));
        database.Execute(QStringLiteral("insert into ChannelFetch values (71, null, null, 404, "
                                        "'HTTP 404 Not Found')"));
        // The guard removes these rows on any exit, including a failed check that returns early.
        const auto removeChannels = qScopeGuard([&database] {
            database.Execute(QStringLiteral("delete from Channel where ID between 71 and 74"));
            database.Execute(QStringLiteral("delete from ChannelFetch"));
        });
        TEngineStatus status(database, pool, nullptr);
        RunPassStoringOneItem(pool);
        status.Poll();
        QVERIFY2(status.text().endsWith(QStringLiteral(": 1 new item, 2 feeds failing")),
                 qPrintable(status.text()));
        QCOMPARE(status.toolTip(),
                 QStringLiteral("http://127.0.0.1:1/never.rss\nBroken: HTTP 404 Not Found"));

        // Both recovered: the next pass says nothing of failures.
        database.Execute(QStringLiteral("update Channel set IsLastUpdateOk = -1"));
        // With every channel marked ok, the tooltip becomes empty and the text loses the failure
        // clause.
        RunPassStoringOneItem(pool);
        status.Poll();
        QVERIFY2(status.text().endsWith(QStringLiteral(": 1 new item")), qPrintable(status.text()));
        QCOMPARE(status.toolTip(), QString());
        pool.Shutdown();
    }

    void showsADatabaseFaultOnceUntilAPassEndsWithoutOne() {
        cDirectDispatcher dispatcher;
        cThreadPool pool(2, dispatcher);
        cSQLDatabase database;
        database.Open(GetConfig().MainDatabasePath());
        TEngineStatus status(database, pool, nullptr);
        QSignalSpy shown(&status, &TEngineStatus::databaseFaultShown);
        QTemporaryDir folder;
        const QString garbage = folder.filePath(QStringLiteral("garbage.dat"));
        {
            QFile file(garbage);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A file of 8192 bytes with no database header, which the summary below expects to be
            // reported as not a database.
            file.write(QByteArray(8192, 'x'));
        }
        const QString summary =
            QStringLiteral("Database \"%1\": the file is not a database, or its first page is "
                           "damaged")
                .arg(garbage);

        // Every job meets the same fault: it shows once.
        for (int round = 0; round < 2; ++round) {
            pool.AddJob(std::make_unique<cFaultyJob>(garbage));
            pool.AddJob(std::make_unique<cFaultyJob>(garbage));
            QTRY_COMPARE(pool.QueuedJobCount(), 0);
            status.Poll();
            QCOMPARE(status.text(), summary);
            QVERIFY2(status.toolTip().startsWith(summary + QStringLiteral(". Failed to open")),
                     qPrintable(status.toolTip()));
            QCOMPARE(shown.count(), 1);
        }

        // It stays while updates run, and goes when a pass ends without one.
        std::mutex lock;
        std::condition_variable signal;
        bool open = false;
        const auto feed = ServeChannel(FServer, 1);
        // While this update is held, the fault summary keeps the status text.
        pool.AddJob(std::make_unique<cHeldUpdate>(1, lock, signal, open));
        status.Poll();
        QCOMPARE(status.text(), summary);
        {
            std::lock_guard<std::mutex> hold(lock);
            open = true;
            signal.notify_all();
        }
        QTRY_COMPARE(pool.QueuedUpdateCount(), 0);
        // The pass ended without a fault, so the summary and its tooltip are cleared.
        status.Poll();
        QVERIFY2(status.text().endsWith(QStringLiteral(": 1 new item")), qPrintable(status.text()));
        QCOMPARE(status.toolTip(), QString());

        // A fault met on the window's own thread (a list's query) shows too.
        try {
            cSQLDatabase list;
            // The same file opened on the test thread raises here; after the earlier clear, it
            // shows again and the signal count reaches 2.
            list.Open(garbage);
            QFAIL("the garbage opened");
        } catch (const EVelmoraError&) {
        }
        status.Poll();
        QCOMPARE(status.text(), summary);
        QCOMPARE(shown.count(), 2);
        pool.Shutdown();
    }

private:
    static QString NoFeedsYet() {
        return QStringLiteral(
            "No feeds yet: Channel > Insert a new feed (Ctrl+N), or File > Import subscriptions");
    }
    // One refresh that stores a new item at once, run to its end.
    void RunPassStoringOneItem(cThreadPool& pool) {
        std::mutex lock;
        std::condition_variable signal;
        // Open from the start, so the job runs as soon as a worker takes it.
        bool open = true;
        const auto feed = ServeChannel(FServer, 1);
        pool.AddJob(std::make_unique<cHeldUpdate>(1, lock, signal, open));
        QTRY_COMPARE(pool.QueuedUpdateCount(), 0);
    }

    // One server is shared by all tests; each test adds routes for the channels it serves.
    cTestHttpServer FServer;
};

VELMORA_UI_TEST(EngineStatusTest)

#include "uEngineStatusTest.moc"
