/*
 * Exercises cThreadPool with test jobs that record in a shared journal which of them started, in
 * what order and under what thread name, and that can be held at a gate or made to throw. Each
 * test submits jobs, polls with Eventually until the journal or the pool's counters reach a state,
 * then opens gates so workers can go on. Fetching jobs against a trickling local server check that
 * a worker blocked on a slow fetch lends its place and gets it back before queued jobs, and that
 * lending is bounded. Other tests cover urgent extra workers, duplicate checks, idle waits, a
 * failed thread start and shutdown.
 */
#include "engine/uThreadPool.h"

#include "EngineFixture.h"
#include "TestHttpServer.h"
#include "engine/uMainThreadDispatcher.h"
#include "engine/uUpdateJob.h"
#include "ingest/uHTTP.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <future>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// What the jobs of one test saw, shared with the test.
struct cJournal {
    // Guards Started and ThreadNames, which workers append to while the test reads them; the two
    // counters are atomic and need no lock.
    std::mutex Lock;
    std::vector<int> Started;
    std::vector<QString> ThreadNames;
    std::atomic<int> Destroyed{0};
    std::atomic<int> DoneCalls{0};

    void Start(int number) {
        // A pthread name is at most 15 characters plus its terminator, so a zeroed 16-byte buffer
        // always holds the name read here.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> hold(Lock);
        // Started and ThreadNames are appended under one lock, so entry i of each describes the
        // same start.
        Started.push_back(number);
        ThreadNames.push_back(QString::fromUtf8(name));
    }
    // Returns a copy, so the caller can inspect it without holding the lock while workers keep
    // appending.
    std::vector<int> StartedSoFar() {
        std::lock_guard<std::mutex> hold(Lock);
        return Started;
    }
    // The start order, with the first two jobs (taken at the same moment by
    // two workers, so they may begin in either order) sorted.
    std::vector<int> StartOrder() {
        std::vector<int> order = StartedSoFar();
        // For example, starts recorded as {1, 0, 2} become {0, 1, 2}; with fewer than two entries
        // nothing is sorted.
        if (order.size() >= 2)
            std::sort(order.begin(), order.begin() + 2);
        return order;
    }
};

class cProbeJob : public cBaseJob {
public:
    // With no gate, Run returns at once; with raises set, Run throws after passing its gate.
    cProbeJob(cJournal& journal, int number, cGate* gate = nullptr, bool raises = false)
        : FJournal(journal), FNumber(number), FGate(gate), FRaises(raises) {}
    // Destroyed rises only once the pool lets go of the job, so tests count it to know that a job
    // has fully left the pool.
    ~cProbeJob() override { ++FJournal.Destroyed; }

    void Run() override {
        FJournal.Start(FNumber);
        if (FGate)
            FGate->Wait();
        if (FRaises)
            throw EVelmoraError(QStringLiteral("job failed"));
    }
    // A worker running this job is expected to carry this as its thread name.
    QString ThreadName() const override { return QStringLiteral("cProbeJob"); }

private:
    cJournal& FJournal;
    int FNumber;
    cGate* FGate;
    bool FRaises;
};

// An update job that waits at a gate instead of refreshing.
class cHeldUpdateJob : public cUpdateJob {
public:
    cHeldUpdateJob(int64_t channelId, cGate& gate, cJournal& journal)
        : cUpdateJob(channelId), FGate(gate), FJournal(journal) {}
    void Run() override {
        // Records the channel id as the start number, so the journal shows which channel's update
        // began; no refresh is made.
        FJournal.Start(static_cast<int>(ChannelId));
        FGate.Wait();
    }

private:
    cGate& FGate;
    cJournal& FJournal;
};

// A job that fetches an address and then notes that its fetch is over.
class cFetchingJob : public cBaseJob {
public:
    cFetchingJob(cJournal& journal, int number, QString url, int numberAfterFetch = -1)
        : FJournal(journal), FNumber(number), FUrl(std::move(url)),
          FNumberAfterFetch(numberAfterFetch) {}

    void Run() override {
        // FNumber is recorded before the fetch and FNumberAfterFetch after it, so the journal
        // shows where the fetch's end falls among other jobs' starts; a negative number records
        // nothing afterwards.
        FJournal.Start(FNumber);
        // The result is ignored: only how long the call blocks matters here.
        cHTTP().ProbeUrl(FUrl);
        if (FNumberAfterFetch >= 0)
            FJournal.Start(FNumberAfterFetch);
    }
    QString ThreadName() const override { return QStringLiteral("cFetchingJob"); }

private:
    cJournal& FJournal;
    int FNumber;
    QString FUrl;
    int FNumberAfterFetch;
};

// A reply that takes minutes to come, a byte every 100 ms, until its route
// ends and cuts the connection.
cTestEndpoint SlowReply() {
    cTestEndpoint endpoint;
    // 2000 bytes at one per 100 ms would take 200 s, so the reply does not finish within a test
    // unless its route is ended.
    endpoint.Body = QByteArray(2000, 'x');
    endpoint.TrickleInterval = std::chrono::milliseconds(100);
    return endpoint;
}

std::unique_ptr<cBaseJob> Urgent(std::unique_ptr<cBaseJob> job) {
    // Marks the job urgent while the caller still owns it, before it goes to AddJob.
    job->Urgent = 1;
    return job;
}

QStringList ThreadNamesOfProcess() {
    QStringList names;
    // Linux has one directory per thread of the process under /proc/self/task, each with a comm
    // file holding that thread's name.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).chopped(1);
    }
    return names;
}

class ThreadPool : public testing::Test {
protected:
    cDirectDispatcher Dispatcher;
    cJournal Journal;
    // Declared after Dispatcher and Journal, so it is destroyed before them while the jobs it
    // still holds can reach the journal.
    cThreadPool Pool{2, Dispatcher};
};

} // namespace

TEST_F(ThreadPool, NormalJobsRunTwoAtATimeInSubmissionOrder) {
    // One gate per job, so the test can let the jobs end one at a time.
    cGate gates[5];
    for (int number = 0; number < 5; ++number)
        Pool.AddJob(std::make_unique<cProbeJob>(Journal, number, &gates[number]));
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 2; }));
    EXPECT_EQ(Journal.StartOrder(), (std::vector<int>{0, 1}));
    EXPECT_EQ(Pool.WorkerThreadCount(), 2);
    for (int number = 0; number < 5; ++number) {
        // Opening gate n frees a worker for the next queued job: after gate 0, three jobs have
        // started, after gate 1 four, and from gate 2 on all five, the cap min puts on the count.
        gates[number].Open();
        ASSERT_TRUE(Eventually(
            [&] { return Journal.StartedSoFar().size() == std::min<size_t>(5, number + 3); }));
    }
    ASSERT_TRUE(Eventually([&] { return Journal.Destroyed == 5; }));
    EXPECT_EQ(Journal.StartOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The queued jobs made no worker beyond the two.
    EXPECT_EQ(Pool.WorkerThreadCount(), 2);
    EXPECT_EQ(Journal.ThreadNames[0], QStringLiteral("cProbeJob"));
}

TEST_F(ThreadPool, AnUrgentJobGetsAThirdWorkerWhichThenLeavesNormalJobsAlone) {
    // One shared gate holds all three normal jobs: two run and the third waits in the queue.
    cGate normal;
    for (int number = 0; number < 3; ++number)
        Pool.AddJob(std::make_unique<cProbeJob>(Journal, number, &normal));
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 2; }));

    // With no gate the urgent job ends at once, so it is the first job destroyed.
    Pool.AddJob(Urgent(std::make_unique<cProbeJob>(Journal, 10)));
    ASSERT_TRUE(Eventually([&] { return Journal.Destroyed == 1; }));
    // The urgent job ran on a third worker beyond the pool's two.
    EXPECT_EQ(Pool.WorkerThreadCount(), 3);
    ASSERT_TRUE(Eventually([&] { return Pool.ActiveWorkerCount() == 2; }))
        << "the third worker parks instead of taking the waiting normal job";
    EXPECT_EQ(Journal.StartOrder(), (std::vector<int>{0, 1, 10}));
    normal.Open();
    ASSERT_TRUE(Eventually([&] { return Journal.Destroyed == 4; }));
}

TEST_F(ThreadPool, ABurstOfUrgentJobsNeverMakesMoreThanTwiceTheWorkerCount) {
    cGate held;
    // Two normal jobs fill both places; of the six held urgent jobs only two get extra workers, so
    // four jobs start and the worker count stops at twice the pool's two.
    for (int number = 0; number < 2; ++number)
        Pool.AddJob(std::make_unique<cProbeJob>(Journal, number, &held));
    for (int number = 10; number < 16; ++number)
        Pool.AddJob(Urgent(std::make_unique<cProbeJob>(Journal, number, &held)));
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 4; }));
    EXPECT_EQ(Pool.WorkerThreadCount(), 4);
    held.Open();
    ASSERT_TRUE(Eventually([&] { return Journal.Destroyed == 8; }));
    // The remaining urgent jobs, run after the gate opens, made no further worker.
    EXPECT_EQ(Pool.WorkerThreadCount(), 4);
}

TEST_F(ThreadPool, DuplicateChecksSeeRunningJobsAndForgetFinishedOnes) {
    cGate first;
    cGate second;
    cGate probe;
    // Two updates of channel 42 take both workers, so the probe stays queued.
    Pool.AddJob(std::make_unique<cHeldUpdateJob>(42, first, Journal));
    Pool.AddJob(std::make_unique<cHeldUpdateJob>(42, second, Journal));
    Pool.AddJob(std::make_unique<cProbeJob>(Journal, 7, &probe));
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 2; }));
    EXPECT_TRUE(Pool.IsChannelUpdateQueued(42));
    // A value whose low 32 bits equal 42 does not match, so the full 64-bit channel id is
    // compared.
    EXPECT_FALSE(Pool.IsChannelUpdateQueued(42 + (int64_t(1) << 32)));
    EXPECT_TRUE(Pool.IsJobQueued(JobKindOf<cUpdateJob>()));
    EXPECT_TRUE(Pool.IsJobQueued(JobKindOf<cProbeJob>())) << "queued, not yet running";
    EXPECT_EQ(Pool.QueuedUpdateCount(), 2) << "the probe is no channel update";
    first.Open();
    // Once the first update ends, the second update of the same channel still counts as queued.
    ASSERT_TRUE(Eventually([&] { return Pool.FinishedUpdateCount() == 1; }));
    EXPECT_TRUE(Pool.IsChannelUpdateQueued(42)) << "the second update of the channel still runs";
    EXPECT_EQ(Pool.QueuedUpdateCount(), 1);
    second.Open();
    probe.Open();
    // QueuedJobCount falls to zero only after all three jobs have ended.
    ASSERT_TRUE(Eventually([&] { return Pool.QueuedJobCount() == 0; }));
    EXPECT_FALSE(Pool.IsChannelUpdateQueued(42));
    EXPECT_EQ(Pool.QueuedUpdateCount(), 0);
    EXPECT_FALSE(Pool.IsJobQueued(JobKindOf<cUpdateJob>()));
}

TEST_F(ThreadPool, WaitingForIdleEndsWhenTheLastJobEndsAndNotBefore) {
    using namespace std::chrono_literals;
    // With a zero timeout, an empty pool reports idle at once.
    EXPECT_TRUE(Pool.WaitUntilIdle(0ms)) << "an empty pool is idle";
    cGate gates[3];
    for (int number = 0; number < 3; ++number)
        Pool.AddJob(std::make_unique<cProbeJob>(Journal, number, &gates[number]));
    // All three jobs are held, so the pool is not idle within 20 ms.
    EXPECT_FALSE(Pool.WaitUntilIdle(20ms));
    gates[0].Open();
    gates[1].Open();
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 3; }));
    EXPECT_FALSE(Pool.WaitUntilIdle(20ms)) << "the third job still runs";
    // The last gate opens from another thread while this one blocks in WaitUntilIdle.
    auto opener = std::async(std::launch::async, [&] { gates[2].Open(); });
    // A waiter nobody wakes would still find the pool idle, but only once
    // its whole timeout has passed.
    const auto waitStarted = std::chrono::steady_clock::now();
    EXPECT_TRUE(Pool.WaitUntilIdle(30s));
    EXPECT_LT(std::chrono::steady_clock::now() - waitStarted, 30s) << "woken by the last job's end";
}

TEST_F(ThreadPool, ARaisingJobIsDestroyedWithoutItsOnDoneAndTheNextJobRuns) {
    // Job 1 throws after starting and job 2 runs normally; both carry an OnDone that counts its
    // calls.
    auto failing = std::make_unique<cProbeJob>(Journal, 1, nullptr, true);
    failing->OnDone = [&] { ++Journal.DoneCalls; };
    auto succeeding = std::make_unique<cProbeJob>(Journal, 2);
    succeeding->OnDone = [&] { ++Journal.DoneCalls; };
    Pool.AddJob(std::move(failing));
    Pool.AddJob(std::move(succeeding));
    ASSERT_TRUE(Eventually([&] { return Journal.Destroyed == 2; }));
    // Both jobs were destroyed, but only the succeeding one's OnDone ran.
    EXPECT_EQ(Journal.DoneCalls, 1);
}

TEST_F(ThreadPool, WorkersAreNamedAfterTheirJobAndInactiveBetweenJobs) {
    cGate gate;
    Pool.AddJob(std::make_unique<cHeldUpdateJob>(42, gate, Journal));
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 1; }));
    // An update job's worker is named after the job kind followed by its channel id.
    EXPECT_EQ(Journal.ThreadNames[0], QStringLiteral("cUpdateJob 42"));
    // The name is visible to the whole process, not only to pthread_getname_np inside the worker.
    EXPECT_TRUE(ThreadNamesOfProcess().contains(QStringLiteral("cUpdateJob 42")));
    gate.Open();
    // Once its job ends, the worker's name becomes " Inactive", with its leading space.
    ASSERT_TRUE(
        Eventually([&] { return ThreadNamesOfProcess().contains(QStringLiteral(" Inactive")); }));
}

// A pool of one place, and a server whose reply takes minutes until the
// test ends it.
class ThreadPoolLending : public testing::Test {
protected:
    // Destroying the route ends the trickling reply and cuts its connection.
    void EndTheSlowReply() { Slow.reset(); }

    cDirectDispatcher Dispatcher;
    cJournal Journal;
    cTestHttpServer Server;
    // Optional, so that EndTheSlowReply can end the route while the fixture is still alive.
    std::optional<cTestHttpServer::cRoute> Slow{Server.Serve("/slow", SlowReply())};
    cGate Held;
    cThreadPool Pool{1, Dispatcher};
};

// A slow server no longer keeps the pool's one place: the next job works
// meanwhile, and the fetching job, its reply in, goes on before any job
// that is still queued.
TEST_F(ThreadPoolLending, AWorkerWaitingLongOnAFetchLendsItsPlaceAndGetsItBackFirst) {
    // Job 1 fetches the slow reply and records 3 afterwards, job 2 is held and job 4 runs freely;
    // the final order 1, 2, 3, 4 shows the returned fetch going on before the queued job 4.
    Pool.AddJob(std::make_unique<cFetchingJob>(Journal, 1, Server.Url("/slow"), 3));
    Pool.AddJob(std::make_unique<cProbeJob>(Journal, 2, &Held));
    Pool.AddJob(std::make_unique<cProbeJob>(Journal, 4));
    // Job 2 starting while job 1's fetch still blocks shows that the one place was lent.
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 2; }))
        << "the second job did not start while the first one's fetch waited";
    EndTheSlowReply();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // For 200 ms after its reply ended, job 1 has not recorded 3, because job 2 still holds the
    // place.
    EXPECT_EQ(Journal.StartedSoFar(), (std::vector<int>{1, 2}))
        << "the fetching job went on while another held the place";
    Held.Open();
    ASSERT_TRUE(Pool.WaitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(Journal.StartedSoFar(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ThreadPoolLending, AnUrgentJobBackFromItsFetchNeedsNoNormalPlace) {
    // The normal job holds the pool's one place.
    Pool.AddJob(std::make_unique<cProbeJob>(Journal, 1, &Held));
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 1; }));
    Pool.AddJob(Urgent(std::make_unique<cFetchingJob>(Journal, 2, Server.Url("/slow"), 3)));
    // Waits until the request has reached the server, so ending the route cuts a live fetch.
    ASSERT_TRUE(Eventually([&] { return Server.Requests().size() == 1; }));
    EndTheSlowReply();
    // The urgent job records 3 after its fetch even though the normal job still holds the one
    // normal place.
    EXPECT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 3; }))
        << "the urgent job waited for the normal job's place";
    Held.Open();
    ASSERT_TRUE(Pool.WaitUntilIdle(std::chrono::seconds(10)));
}

// Two fetches to one server wait without their place, the third keeps it;
// over all servers, 7 per place.
TEST(ThreadPoolLendingBounds, FetchesWithoutTheirPlaceAreBoundedPerServerAndInAll) {
    cDirectDispatcher dispatcher;
    cJournal journal;
    std::vector<std::unique_ptr<cTestHttpServer>> servers;
    std::vector<cTestHttpServer::cRoute> routes;
    // Ten servers, each serving the slow reply on its own route.
    for (int index = 0; index < 10; ++index) {
        servers.push_back(std::make_unique<cTestHttpServer>());
        routes.push_back(servers.back()->Serve("/slow", SlowReply()));
    }
    const auto requestsSeen = [&] {
        size_t requests = 0;
        for (const auto& server : servers)
            requests += server->Requests().size();
        return requests;
    };
    {
        cThreadPool pool(1, dispatcher);
        // Four fetches to server 0 and one to server 1 in a pool of one place: the first two lend
        // their place and the third keeps it, so server 1's job never starts and only three
        // requests arrive.
        for (int number = 0; number < 4; ++number)
            pool.AddJob(std::make_unique<cFetchingJob>(journal, number, servers[0]->Url("/slow")));
        pool.AddJob(std::make_unique<cFetchingJob>(journal, 10, servers[1]->Url("/slow")));
        ASSERT_TRUE(Eventually([&] { return servers[0]->Requests().size() == 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(requestsSeen(), 3u) << "the third fetch to the server kept the one place";
        pool.Shutdown();
    }
    // Fresh servers, whose requests are the second pool's alone.
    routes.clear();
    // Replacing the servers drops the requests they recorded.
    for (auto& server : servers)
        server = std::make_unique<cTestHttpServer>();
    for (const auto& server : servers)
        routes.push_back(server->Serve("/slow", SlowReply()));
    {
        cThreadPool pool(1, dispatcher);
        // One fetch per server in a pool of one place: seven lend their place and the eighth keeps
        // it, so eight requests arrive and the last two jobs wait.
        for (int index = 0; index < 10; ++index)
            pool.AddJob(
                std::make_unique<cFetchingJob>(journal, 20 + index, servers[index]->Url("/slow")));
        ASSERT_TRUE(Eventually([&] { return requestsSeen() == 8; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(requestsSeen(), 8u) << "seven lent places and the one kept";
        // Only the worker that kept its place counts as active.
        EXPECT_EQ(pool.ActiveWorkerCount(), 1);
        pool.Shutdown();
    }
}

// A process that can start no more threads (here its address space has no
// room for another stack) goes on: the job submitted then waits, and runs
// once a worker can start.
TEST_F(ThreadPool, AJobSubmittedWhenNoThreadCanStartRunsOnceOneCan) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
    // Threads that hold the stacks the C library keeps from ended threads,
    // so that a new thread needs fresh address space.
    cGate holders;
    std::vector<std::thread> stackHolders;
    for (int index = 0; index < 16; ++index)
        stackHolders.emplace_back([&] { holders.Wait(); });
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &original), 0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the process's total size in pages.
    const rlim_t pages = statm.readAll().split(' ').first().toULongLong();
    rlimit tight = original;
    // Sets the limit to the present address-space size plus 1 MiB, meant to leave no room for
    // another thread's stack; the check on threadStarted below confirms it did.
    tight.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    bool threadStarted = true;
    try {
        // A plain thread started under the limit shows whether the limit really stops thread
        // creation.
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        threadStarted = false;
    }
    // AddJob must not throw even though no worker can start for this job.
    EXPECT_NO_THROW(Pool.AddJob(std::make_unique<cProbeJob>(Journal, 1)));
    // The limit is restored and the holders joined before the thread check is asserted, so a
    // failing assertion leaves the process able to start threads.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &original), 0);
    holders.Open();
    for (std::thread& holder : stackHolders)
        holder.join();
    ASSERT_FALSE(threadStarted) << "the limit left room for a thread";

    // Job 1 did not run while no thread could start.
    EXPECT_TRUE(Journal.StartedSoFar().empty());
    // Submitting again once threads can start gets a worker going, and both jobs then run.
    Pool.AddJob(std::make_unique<cProbeJob>(Journal, 2));
    ASSERT_TRUE(Eventually([&] { return Journal.StartedSoFar().size() == 2; }));
    EXPECT_TRUE(Pool.WaitUntilIdle(std::chrono::seconds(10)));
}

// The fetching job waits, as for the database, until shutdown has begun:
// the fetch it then makes is cut short before any request goes out.
TEST(ThreadPoolShutdown, ARunningJobFinishesBeforeItIsDestroyedAndFetchesAreCutShort) {
    cDirectDispatcher dispatcher;
    cJournal journal;
    cTestHttpServer server;
    cTestEndpoint answer;
    answer.Body = "<rss/>";
    auto feed = server.Serve("/feed.xml", answer);
    std::atomic<bool> fetchWaits{false};
    std::atomic<bool> fetched{false};
    // Marks that it has reached its gate, waits there, then fetches into a buffer; FFetched ends
    // true only when the fetch reported an error and wrote nothing.
    class cFetchJob : public cBaseJob {
    public:
        cFetchJob(QString url, cGate& gate, std::atomic<bool>& waits, std::atomic<bool>& fetched)
            : FUrl(std::move(url)), FGate(gate), FWaits(waits), FFetched(fetched) {}
        void Run() override {
            FWaits = true;
            FGate.Wait();
            QBuffer stream;
            stream.open(QIODevice::ReadWrite);
            FFetched = !cHTTP().GetToStream(FUrl, stream).Error.isEmpty() && stream.size() == 0;
        }
        QString ThreadName() const override { return QStringLiteral("cFetchJob"); }

    private:
        QString FUrl;
        cGate& FGate;
        std::atomic<bool>& FWaits;
        std::atomic<bool>& FFetched;
    };
    {
        cThreadPool pool(2, dispatcher);
        cGate gate;
        // The fetch job and probe 1 share one gate, so both workers are held; the wait lasts until
        // both have reached it.
        pool.AddJob(
            std::make_unique<cFetchJob>(server.Url("/feed.xml"), gate, fetchWaits, fetched));
        pool.AddJob(std::make_unique<cProbeJob>(journal, 1, &gate));
        ASSERT_TRUE(Eventually([&] { return journal.StartedSoFar().size() == 1 && fetchWaits; }));
        // Probe 2 stays queued behind the two held workers.
        pool.AddJob(std::make_unique<cProbeJob>(journal, 2));
        const uint64_t abortsBefore = cHTTP::AbortCount();
        // The gate opens only once AbortCount has risen, after Shutdown has begun aborting
        // transfers, so the fetch job starts its fetch after the abort.
        auto opener = std::async(std::launch::async, [&] {
            while (cHTTP::AbortCount() == abortsBefore)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gate.Open();
        });
        // Shutdown returns only after the running jobs end, which the opener allows only once the
        // abort is seen.
        pool.Shutdown();
        EXPECT_TRUE(fetched) << "the fetching job ran to its end, its fetch failed";
        EXPECT_TRUE(server.Requests().empty());
        // Destroyed counts probe jobs only: probe 1 ran to its end and probe 2 was dropped
        // unstarted.
        EXPECT_EQ(journal.Destroyed, 2) << "the held job ended, the queued one was dropped";
        EXPECT_EQ(journal.StartedSoFar(), std::vector<int>{1});
    }
}
