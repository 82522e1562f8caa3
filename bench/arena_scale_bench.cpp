// How the cost of one headless engine frame with one fixed step grows with the arena: 1, 2, 5 and
// 10 times the opponents and the loose metal. The figure that matters is "vs_1x", the cost against
// the default arena measured in the same run (goal: at most 12 at ten times the load), as wall time
// here and in instructions under `valgrind --tool=callgrind --collect-atstart=no` (the measured
// steps only), one scale per run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_instructions.h"

#include "match/event_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/store/preference_store.h"
#include "scenes/scenes.h"

namespace {

double g_defaultMs = 0;  // the 1x figure, for the ratios of the larger arenas
constexpr double kGoalAt10x = 12;

void BM_ArenaStepScale(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    ls::Log::game().setSinks({});
    ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 5, .seeded = true, .visuals = false});
    lodestone::registerScenes();
    engine.buildScene([scale](ls::Engine& e) {
        lodestone::buildArenaScene(e, lodestone::ArenaOptions{.opponents = 20 * scale, .metalScale = scale});
    });
    // One second in, the opponents are spread out and chasing.
    for (int i = 0; i < 50; ++i) engine.advanceFrame(ls::Engine::kFixedStep);
    double seconds = 0;
    bench::CollectInstructions collect;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.advanceFrame(ls::Engine::kFixedStep);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    collect.stop();
    const double ms = seconds * 1000 / static_cast<double>(state.iterations());
    if (scale == 1) g_defaultMs = ms;
    state.counters["ms_per_step"] = ms;
    const double ratio = g_defaultMs > 0 ? ms / g_defaultMs : 0;
    state.counters["vs_1x"] = ratio;
    if (scale == 10 && ratio > 0) {
        state.counters["goal_vs_1x"] = kGoalAt10x;
        state.counters["goal_met"] = ratio <= kGoalAt10x ? 1 : 0;
    }
    state.counters["pairs"] = static_cast<double>(engine.system<ls::PhysicsWorld>().pairCount());
    state.counters["colliders"] = static_cast<double>(engine.system<ls::PhysicsWorld>().colliderCount());
}
// A fixed number of steps: the same stretch of match at every scale.
BENCHMARK(BM_ArenaStepScale)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
