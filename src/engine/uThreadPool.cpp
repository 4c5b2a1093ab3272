/*
 * Runs queued jobs on worker threads, each worker looping in Body: under the pool lock it either
 * takes a job or moves itself to FIdle, runs the job outside the lock, then reports it through
 * JobDone. A place is a slot in FActive, bounded by FWorkerCount, or by twice that while urgent
 * jobs wait. When a fetch waits long, the worker's observer callbacks lend its place through
 * LendPlace and reclaim it through TakePlaceBack, parking in FReturning until HandPlacesBack wakes
 * it. Shutdown stops and joins every worker, then empties every list. The process pool is built
 * once, with the dispatcher installed before it.
 */
#include "engine/uThreadPool.h"

#include "engine/uEngineLog.h"
#include "engine/uJobDatabase.h"
#include "engine/uMainThreadDispatcher.h"
#include "engine/uUpdateJob.h"
#include "ingest/uHTTP.h"
#include "storage/uConfig.h"
#include "storage/uErrors.h"

#include <algorithm>
#include <pthread.h>
#include <system_error>
#include <utility>

namespace {

const QString InactiveName = QStringLiteral(" Inactive");

// The kernel keeps 15 bytes of a thread's name.
void NameThisThread(const QString& name) {
    pthread_setname_np(pthread_self(), name.toUtf8().left(15).constData());
}

} // namespace

// cThWorker

cThWorker::cThWorker(cThreadPool& pool) : FPool(pool), FThread([this] { Body(); }) {}

cThWorker::~cThWorker() {
    // The thread's Body uses this object's members, so it is joined before they are destroyed.
    Join();
}

void cThWorker::Wake() {
    std::lock_guard<std::mutex> hold(FWakeLock);
    // Set under the lock so a wake given before Park is kept: Park's predicate then sees it and
    // returns at once.
    FWoken = true;
    FWakeSignal.notify_one();
}

void cThWorker::RequestStop() {
    std::lock_guard<std::mutex> hold(FWakeLock);
    // The flag is atomic because Body reads it without the lock; it is set under the lock so a
    // Park already waiting cannot miss it.
    FStopRequested = true;
    FWakeSignal.notify_one();
}

void cThWorker::Join() {
    if (FThread.joinable())
        FThread.join();
}

bool cThWorker::Park() {
    std::unique_lock<std::mutex> hold(FWakeLock);
    FWakeSignal.wait(hold, [this] { return FWoken || FStopRequested; });
    // One wake is used up by one park; a later Park waits again.
    FWoken = false;
    return !FStopRequested;
}

void cThWorker::FetchWaitsLong(const QString& origin) {
    // False means the pool refused, so the worker keeps its active place and LongFetchEnds does
    // nothing.
    FPlaceLent = FPool.LendPlace(*this, origin);
}

void cThWorker::LongFetchEnds() {
    // Clearing the flag makes a LongFetchEnds without a lent place, or a second one, return early.
    // When TakePlaceBack queues the worker in FReturning, Park waits until HandPlacesBack wakes
    // it.
    if (!std::exchange(FPlaceLent, false))
        return;
    // A stop ends the wait: the job goes on to its end, as every running
    // job does.
    if (!FPool.TakePlaceBack(*this, FJobIsUrgent))
        Park();
}

void cThWorker::Body() {
    NameThisThread(InactiveName);
    KeepJobDatabases();
    // Makes this worker the target of FetchWaitsLong and LongFetchEnds for its jobs' fetches.
    cHTTP::ObserveLongFetches(this);
    while (!FStopRequested) {
        // Null means the worker was already moved to FIdle in the same lock hold, or the pool is
        // shutting down.
        std::shared_ptr<cBaseJob> job = FPool.NextJobOrRelease(*this);
        if (!job) {
            // An idle worker holds no connection.
            ReleaseJobDatabase();
            // A wake from StartWorker or Shutdown lands here; StartWorker has already put the
            // worker back in FActive.
            if (!Park())
                return;
            continue;
        }
        // Made before the stop flag is read: a shutdown that this check
        // misses aborts after the scope began, so it still ends the job's
        // fetches.
        const cHTTP::cTransferScope transfers;
        if (FStopRequested)
            break;
        NameThisThread(job->ThreadName());
        // LongFetchEnds passes this to TakePlaceBack so an urgent job may reclaim one of the 2N
        // places.
        FJobIsUrgent = job->Urgent == 1;
        try {
            job->Run();
            // OnDone runs only when Run returned without raising, and RunOnDone waits until the
            // dispatcher has run it.
            if (job->OnDone)
                FPool.RunOnDone(job->OnDone);
        } catch (const EVelmoraError& error) {
            // A job reports and rolls back inside Run; here its error ends.
            qCDebug(EngineLog) << job->ThreadName() << "failed:" << error.Message();
        } catch (const std::exception& error) {
            qCDebug(EngineLog) << job->ThreadName() << "failed:" << error.what();
        } catch (...) {
            qCDebug(EngineLog) << job->ThreadName() << "failed with an unknown error";
        }
        // Called for failed jobs too, so the job always leaves its queue and the update counters.
        FPool.JobDone(job);
        NameThisThread(InactiveName);
    }
    ReleaseJobDatabase();
}

// cThreadPool

cThreadPool::cThreadPool(int workerCount, cMainThreadDispatcher& dispatcher)
    : FWorkerCount(std::max(1, workerCount)), FDispatcher(dispatcher) {}

cThreadPool::~cThreadPool() {
    Shutdown();
}

void cThreadPool::AddJob(std::unique_ptr<cBaseJob> job) {
    cInterLockGuard hold(FLock);
    if (FShuttingDown)
        return;
    // Counted before queueing, so IsChannelUpdateQueued sees the job at once. A job stays in its
    // queue while it runs, marked Taken, until JobDone removes it.
    CountUpdate(*job, +1);
    (job->Urgent == 1 ? FUrgent : FNormal).push_back(std::move(job));
    if (CanAddWorker())
        StartWorker();
}

bool cThreadPool::CanAddWorker() const {
    const auto active = static_cast<int>(FActive.size());
    // With N = 3 and 3 active, a waiting urgent job allows a fourth worker (3 < 6); with no urgent
    // job none is added.
    if (!FUrgent.empty() && active < 2 * FWorkerCount)
        return true;
    return active < FWorkerCount;
}

void cThreadPool::StartWorker() {
    if (FIdle.empty()) {
        std::unique_ptr<cThWorker> worker;
        try {
            // The new thread's first NextJobOrRelease waits for FLock, which the caller holds, so
            // the worker is already in FActive when it looks.
            worker = std::make_unique<cThWorker>(*this);
        } catch (const std::system_error& error) {
            // No thread to be had (a process limit, no memory for its
            // stack): the job waits for a worker that ends its job, or for
            // the next submission to try again. Submitting never kills the
            // program.
            qCWarning(EngineLog) << "no worker thread started:" << error.what();
            return;
        }
        FAllWorkers.push_back(std::move(worker));
        FActive.push_back(FAllWorkers.back().get());
        return;
    }
    // Idle workers are reused newest first.
    cThWorker* worker = FIdle.back();
    FIdle.pop_back();
    FActive.push_back(worker);
    worker->Wake();
}

std::shared_ptr<cBaseJob> cThreadPool::NextJob() {
    // Urgent jobs are handed out before normal ones, each queue in submission order.
    for (const auto& job : FUrgent)
        if (!job->Taken) {
            job->Taken = true;
            return job;
        }
    // Normal jobs are held back while lent-out workers wait to return, or while the extra workers
    // started for urgent jobs are active: with N = 2 and 3 active, the asking worker gets none and
    // goes idle.
    if (!FReturning.empty() || static_cast<int>(FActive.size()) > FWorkerCount)
        return nullptr;
    for (const auto& job : FNormal)
        if (!job->Taken) {
            job->Taken = true;
            return job;
        }
    return nullptr;
}

void cThreadPool::ReleaseWorker(cThWorker& worker) {
    const auto found = std::find(FActive.begin(), FActive.end(), &worker);
    if (found == FActive.end())
        throw EVelmoraError(QStringLiteral("bad thread worker release"));
    FActive.erase(found);
    FIdle.push_back(&worker);
    // The place just freed may go straight to a worker waiting in FReturning.
    HandPlacesBack();
}

bool cThreadPool::HasUntakenJob() const {
    return AnyQueued([](const cBaseJob& job) { return !job.Taken; });
}

void cThreadPool::HandPlacesBack() {
    // First come first served, until N workers are active.
    while (!FReturning.empty() && static_cast<int>(FActive.size()) < FWorkerCount) {
        cThWorker* worker = FReturning.front();
        FReturning.pop_front();
        FActive.push_back(worker);
        worker->Wake();
    }
}

bool cThreadPool::LendPlace(cThWorker& worker, const QString& origin) {
    cInterLockGuard hold(FLock);
    const auto found = std::find(FActive.begin(), FActive.end(), &worker);
    const auto toOrigin = std::count_if(FAway.begin(), FAway.end(),
                                        [&](const auto& away) { return away.second == origin; });
    // Refused when two fetches to this origin are already lent out, or when lent and returning
    // workers together reach 7N (14 for N = 2).
    if (FShuttingDown || found == FActive.end() || toOrigin >= 2 ||
        static_cast<int>(FAway.size() + FReturning.size()) >= 7 * FWorkerCount)
        return false;
    FActive.erase(found);
    FAway.emplace_back(&worker, origin);
    HandPlacesBack();
    // The freed place may start or wake a worker for a job nobody has taken.
    if (HasUntakenJob() && CanAddWorker())
        StartWorker();
    return true;
}

bool cThreadPool::TakePlaceBack(cThWorker& worker, bool urgent) {
    cInterLockGuard hold(FLock);
    FAway.erase(std::remove_if(FAway.begin(), FAway.end(),
                               [&](const auto& away) { return away.first == &worker; }),
                FAway.end());
    const auto active = static_cast<int>(FActive.size());
    // An urgent job has the places kept for urgent jobs, as when it began.
    if (FShuttingDown || (urgent && active < 2 * FWorkerCount) ||
        (FReturning.empty() && active < FWorkerCount)) {
        FActive.push_back(&worker);
        return true;
    }
    FReturning.push_back(&worker);
    return false;
}

std::shared_ptr<cBaseJob> cThreadPool::NextJobOrRelease(cThWorker& worker) {
    // One hold of the lock for both steps: a worker never parks while a job
    // it could run waits without a worker.
    cInterLockGuard hold(FLock);
    if (FShuttingDown)
        return nullptr;
    std::shared_ptr<cBaseJob> job = NextJob();
    if (!job)
        ReleaseWorker(worker);
    return job;
}

void cThreadPool::JobDone(const std::shared_ptr<cBaseJob>& job) {
    bool idle = false;
    {
        cInterLockGuard hold(FLock);
        cQueue& queue = job->Urgent == 1 ? FUrgent : FNormal;
        queue.erase(std::remove(queue.begin(), queue.end(), job), queue.end());
        // CountUpdate yields true only for channel updates, which adds one to the finished count.
        FFinishedUpdates += CountUpdate(*job, -1);
        // Running jobs stay queued until here, so empty queues mean nothing is queued or running.
        idle = FNormal.empty() && FUrgent.empty();
    }
    if (idle)
        WakeIdleWaiters();
}

void cThreadPool::WakeIdleWaiters() {
    // Taking the lock orders the wake-up after a waiter's last look at the
    // queues: the waiter is either still before that look or already waiting.
    { std::lock_guard<std::mutex> hold(FIdleLock); }
    FIdleSignal.notify_all();
}

bool cThreadPool::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(FIdleLock);
    // The predicate takes FLock inside FIdleLock, never the reverse. On timeout the result is
    // still true if the queues are empty at that moment.
    return FIdleSignal.wait_for(hold, timeout, [this] { return QueuedJobCount() == 0; });
}

void cThreadPool::RunOnDone(const std::function<void()>& call) {
    FDispatcher.RunAndWait(call);
}

template <class TTest> bool cThreadPool::AnyQueued(TTest test) const {
    // Urgent jobs are checked first, and each queue from its newest job.
    for (const cQueue* queue : {&FUrgent, &FNormal})
        for (auto job = queue->rbegin(); job != queue->rend(); ++job)
            if (test(**job))
                return true;
    return false;
}

bool cThreadPool::IsJobQueued(const cJobKind& kind) {
    cInterLockGuard hold(FLock);
    return AnyQueued([&](const cBaseJob& job) { return kind.IsKindOf(job); });
}

bool cThreadPool::CountUpdate(const cBaseJob& job, int change) {
    const auto* update = dynamic_cast<const cUpdateJob*>(&job);
    if (!update)
        return false;
    FUpdateCount += change;
    // The entry is erased at zero, so a key is present only while at least one update of that
    // channel is queued or running.
    if ((FUpdatesByChannel[update->ChannelId] += change) == 0)
        FUpdatesByChannel.erase(update->ChannelId);
    return true;
}

bool cThreadPool::IsChannelUpdateQueued(int64_t channelId) {
    cInterLockGuard hold(FLock);
    return FUpdatesByChannel.count(channelId) != 0;
}

int cThreadPool::QueuedJobCount() {
    cInterLockGuard hold(FLock);
    return static_cast<int>(FNormal.size() + FUrgent.size());
}

int cThreadPool::QueuedUpdateCount() {
    cInterLockGuard hold(FLock);
    return FUpdateCount;
}

uint64_t cThreadPool::FinishedUpdateCount() {
    cInterLockGuard hold(FLock);
    return FFinishedUpdates;
}

int cThreadPool::ActiveWorkerCount() {
    cInterLockGuard hold(FLock);
    return static_cast<int>(FActive.size());
}

int cThreadPool::WorkerThreadCount() {
    cInterLockGuard hold(FLock);
    return static_cast<int>(FAllWorkers.size());
}

void cThreadPool::Shutdown() {
    {
        cInterLockGuard hold(FLock);
        // A second call returns at once, so the destructor after an explicit Shutdown does
        // nothing.
        if (FShuttingDown)
            return;
        FShuttingDown = true;
        // Parked workers wake and return; a running worker sees the flag only after its job.
        for (const auto& worker : FAllWorkers)
            worker->RequestStop();
    }
    // Aborting transfers and the dispatcher's waits keeps the joins below short.
    cHTTP::AbortTransfers();
    FDispatcher.BeginShutdown();
    // Workers take the lock for their last JobDone, so they are joined
    // without holding it.
    for (const auto& worker : FAllWorkers)
        worker->Join();
    {
        cInterLockGuard hold(FLock);
        // Once every thread is joined nothing else reads these lists. FAllWorkers is cleared last,
        // destroying workers whose threads have ended; FFinishedUpdates is kept.
        FActive.clear();
        FIdle.clear();
        FAway.clear();
        FReturning.clear();
        FNormal.clear();
        FUrgent.clear();
        FUpdatesByChannel.clear();
        FUpdateCount = 0;
        FAllWorkers.clear();
    }
    // Waiters' predicates now see no jobs and return true.
    WakeIdleWaiters();
}

namespace {

struct cPoolDispatcher {
    std::mutex Lock;
    cMainThreadDispatcher* Installed = nullptr;
    bool PoolBuilt = false;
};

cPoolDispatcher& PoolDispatcher() {
    static cPoolDispatcher state;
    return state;
}

cMainThreadDispatcher& DispatcherForThePool() {
    static cDirectDispatcher direct;
    cPoolDispatcher& state = PoolDispatcher();
    std::lock_guard<std::mutex> hold(state.Lock);
    // Marked even when no dispatcher was installed, so any later install raises.
    state.PoolBuilt = true;
    return state.Installed ? *state.Installed : direct;
}

} // namespace

void InstallMainThreadDispatcher(cMainThreadDispatcher& dispatcher) {
    cPoolDispatcher& state = PoolDispatcher();
    std::lock_guard<std::mutex> hold(state.Lock);
    if (state.PoolBuilt)
        throw EVelmoraError(
            QStringLiteral("the main-thread dispatcher is installed after the worker pool exists"));
    state.Installed = &dispatcher;
}

cThreadPool& GetThreadPool() {
    // Built on the first call only; the constructor raises a configured count below 1 to 1.
    static cThreadPool pool(GetConfig().WorkerCount, DispatcherForThePool());
    return pool;
}
