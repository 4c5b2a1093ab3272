#pragma once

#include "engine/uJob.h"
#include "ingest/uHTTP.h"
#include "storage/uInterLock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class cMainThreadDispatcher;
class cThreadPool;

// One worker thread of the pool. Between jobs it parks until the pool
// wakes it; a wake-up given before it parks is kept, never lost. While its
// job waits long on a fetch it lends its place in the pool, and parks the
// same way until it has one again.
class cThWorker : private cLongFetchObserver {
public:
    explicit cThWorker(cThreadPool& pool);
    ~cThWorker();

    void Wake();
    void RequestStop();
    void Join();

private:
    void Body();
    // Waits for a wake-up; false when asked to stop.
    bool Park();
    void FetchWaitsLong(const QString& origin) override;
    void LongFetchEnds() override;

    cThreadPool& FPool;
    std::mutex FWakeLock;
    std::condition_variable FWakeSignal;
    bool FWoken = false;
    std::atomic<bool> FStopRequested{false};
    bool FPlaceLent = false;
    bool FJobIsUrgent = false;
    std::thread FThread;
};

// Runs jobs on worker threads: urgent jobs first, each queue in submission
// order, up to N workers for normal jobs and up to 2N while urgent jobs
// wait. Idle workers park and are reused. Errors of jobs are discarded.
// A worker whose fetch waits long lends its place to the next job, and
// once its reply is in takes the first place that frees, before any queued
// normal job: jobs still work N at a time (2N with urgent ones) while up to
// 8N fetches are on their way, at most two of them lent to one server, so
// that no server gets more than N + 2 requests at once from the pool.
class cThreadPool {
public:
    cThreadPool(int workerCount, cMainThreadDispatcher& dispatcher);
    ~cThreadPool();
    cThreadPool(const cThreadPool&) = delete;
    cThreadPool& operator=(const cThreadPool&) = delete;

    // Queues the job and starts or wakes a worker for it when one may be
    // added. Never raises for want of a thread: the job then waits for the
    // next worker.
    void AddJob(std::unique_ptr<cBaseJob> job);
    // True while a job of the kind (or a derived one) is queued or running.
    bool IsJobQueued(const cJobKind& kind);
    bool IsChannelUpdateQueued(int64_t channelId);

    // Stops every worker once its current job ends, waits for them and
    // destroys the jobs still queued. Transfers in progress are aborted and
    // waits for the GUI thread end, so that this is quick and never waits
    // for a GUI thread that is itself shutting down. A running job is never
    // destroyed under its worker.
    void Shutdown();

    // What workers call, each under the pool lock.
    std::shared_ptr<cBaseJob> NextJobOrRelease(cThWorker& worker);
    void JobDone(const std::shared_ptr<cBaseJob>& job);
    void RunOnDone(const std::function<void()>& call);
    // False when the worker keeps its place: too many fetches, or too many
    // to the origin's server, are on their way without theirs.
    bool LendPlace(cThWorker& worker, const QString& origin);
    // False when the worker has to wait until a place is handed to it.
    bool TakePlaceBack(cThWorker& worker, bool urgent);

    // Jobs queued or running.
    int QueuedJobCount();
    // Blocks until no job is queued or running, or the timeout passes, or the
    // pool shuts down; true when no job is left. Waiters are woken by the
    // last job's end, not by polling.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // Channel updates queued or running.
    int QueuedUpdateCount();
    // Channel updates ended since the pool started.
    uint64_t FinishedUpdateCount();
    int ActiveWorkerCount();
    int WorkerThreadCount();

private:
    using cQueue = std::deque<std::shared_ptr<cBaseJob>>;

    bool CanAddWorker() const;
    void StartWorker();
    std::shared_ptr<cBaseJob> NextJob();
    void ReleaseWorker(cThWorker& worker);
    bool HasUntakenJob() const;
    // Gives the free places to the workers waiting for theirs, first come
    // first served.
    void HandPlacesBack();
    void WakeIdleWaiters();
    template <class TTest> bool AnyQueued(TTest test) const;
    // Counts a channel update in (+1) or out (-1); other jobs are ignored
    // (false).
    bool CountUpdate(const cBaseJob& job, int change);

    const int FWorkerCount;
    cMainThreadDispatcher& FDispatcher;
    // May be taken while the icon cache lock is held (a lookup queues its
    // loader); the icon cache lock is never taken while this one is held.
    cInterLock FLock;
    std::vector<cThWorker*> FActive;
    std::vector<cThWorker*> FIdle;
    // Workers whose fetch waits without their place, with its origin, and
    // those whose reply is in and who wait for a place.
    std::vector<std::pair<cThWorker*, QString>> FAway;
    std::deque<cThWorker*> FReturning;
    std::vector<std::unique_ptr<cThWorker>> FAllWorkers;
    cQueue FNormal;
    cQueue FUrgent;
    bool FShuttingDown = false;
    uint64_t FFinishedUpdates = 0;
    // Channel updates queued or running, by channel: subscribing thousands
    // of channels at once checks each one before queueing it.
    std::unordered_map<int64_t, int> FUpdatesByChannel;
    int FUpdateCount = 0;
    // Wakes WaitUntilIdle. Never taken while FLock is held; the waiter's
    // look at the queues takes FLock under it.
    std::mutex FIdleLock;
    std::condition_variable FIdleSignal;
};

// Makes OnDone calls reach the GUI thread through dispatcher. Only before
// the process's pool exists: raises afterwards, since the pool keeps the
// dispatcher it was built with.
void InstallMainThreadDispatcher(cMainThreadDispatcher& dispatcher);

// The process's pool, built on first use with the configured worker count
// and the installed dispatcher (without one, OnDone runs on the worker).
cThreadPool& GetThreadPool();
