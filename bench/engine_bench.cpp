// Engine overhead per frame: 1,000 objects with an updating component and 1,000 pending timed
// calls (none due). The per-hook figure is the whole frame divided by the hook calls in it, so it
// includes the scheduler scan; the components' own work is one increment.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"

namespace {

struct Ticker : ls::Component {
    long ticks = 0;
    void update() override { ++ticks; }
};

void BM_FrameWithUpdatesAndTimedCalls(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ls::Engine engine;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < n; ++i) {
        std::string name = std::to_string(i);  // "T" + to_string trips g++ 12's -Wrestrict at -O3
        auto* t = engine.createObject(name).addComponent<Ticker>();
        t->invoke("Later", 1e9f, [] {});
        tickers.push_back(t);
    }
    engine.advanceFrame();  // start pass
    for (auto _ : state) engine.advanceFrame(1.0 / 60);
    state.counters["ns_per_hook"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(tickers.front()->ticks);
}
BENCHMARK(BM_FrameWithUpdatesAndTimedCalls)->Arg(1000);

void BM_TimedCallFiring(benchmark::State& state) {
    ls::Engine engine;
    auto* t = engine.createObject("T").addComponent<Ticker>();
    long fired = 0;
    for (auto _ : state) {
        t->invoke("Now", 0, [&] { ++fired; });
        engine.advanceFrame(1.0 / 60);
    }
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_TimedCallFiring);

}  // namespace
