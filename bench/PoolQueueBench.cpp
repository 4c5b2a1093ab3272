// Queueing the updates of many channels at once, as a refresh of every
// channel and the scheduler's first pass after a start do: each channel is
// checked for an update already queued before its own is queued. The pool's
// one worker is held by a job of its own, so that every update stays queued
// and the figure is the queueing alone.

#include "BenchSupport.h"
#include "engine/uMainThreadDispatcher.h"
#include "engine/uRefreshNow.h"
#include "engine/uThreadPool.h"

#include <future>

namespace {

class cHoldingJob : public cBaseJob {
public:
    explicit cHoldingJob(std::shared_future<void> release) : FRelease(std::move(release)) {}
    void Run() override { FRelease.wait(); }
    QString ThreadName() const override { return QStringLiteral("cHoldingJob"); }

private:
    std::shared_future<void> FRelease;
};

void QueueingChannelUpdates(benchmark::State& state) {
    QList<int64_t> ids;
    for (int64_t index = 0; index < state.range(0); ++index)
        ids << (int64_t(1) << 32) + index;
    cDirectDispatcher dispatcher;
    for (auto _ : state) {
        state.PauseTiming();
        cThreadPool pool(1, dispatcher);
        std::promise<void> release;
        pool.AddJob(std::make_unique<cHoldingJob>(release.get_future().share()));
        state.ResumeTiming();
        QueueChannelUpdates(pool, ids);
        state.PauseTiming();
        release.set_value();
        pool.Shutdown();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(QueueingChannelUpdates)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
