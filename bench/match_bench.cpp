// A whole timed match of the default arena, headless with the visuals skipped, the autoplay bot at
// the joystick: game seconds simulated per wall second, start-up (the scene's build) included
// ("speedup", goal 400) and left out ("speedup_match"). Its instructions, start-up included (goal:
// 1.5 G a match), are counted when run under
// `valgrind --tool=callgrind --collect-atstart=no match_bench --benchmark_filter=Instructions`.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_instructions.h"

#include "match/event_manager.h"
#include "match/game_play_gui.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/preference_store.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace {

constexpr double kGoalSpeedup = 400;
constexpr double kGoalInstructions = 1.5e9;

// One seeded match with the visuals skipped: its game seconds, its start-up and match wall times
// added to `startSeconds` and `matchSeconds`.
double playMatch(double& startSeconds, double& matchSeconds) {
    const auto t0 = std::chrono::steady_clock::now();
    ls::Engine engine(ls::EngineSettings{
        .headless = true, .fixedFrame = 1.0 / 60, .seed = 5, .seeded = true, .visuals = false});
    lodestone::registerScenes();
    lodestone::GameOptions options;
    options.autoplay = true;
    lodestone::installMatchWatcher(engine, options);
    engine.buildScene(*ls::SceneRegistry::current().find(lodestone::kArenaScene));
    const auto t1 = std::chrono::steady_clock::now();
    engine.runFor(125);
    matchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    startSeconds += std::chrono::duration<double>(t1 - t0).count();
    return engine.time();
}

// One match, counted by callgrind: the figure is callgrind's "Collected" total; the wall time and
// speed-up beside it are callgrind's, not the game's.
void BM_HeadlessTimedMatchInstructions(benchmark::State& state) {
    ls::Log::game().setSinks({});
    double gameSeconds = 0, matchSeconds = 0, startSeconds = 0;
    for (auto _ : state) {
        bench::CollectInstructions collect;
        gameSeconds += playMatch(startSeconds, matchSeconds);
    }
    const double wall = matchSeconds + startSeconds;
    state.counters["wall_s"] = wall;
    state.counters["speedup"] = wall > 0 ? gameSeconds / wall : 0;
    state.counters["goal_instructions"] = kGoalInstructions;
    state.counters["under_callgrind"] = LS_BENCH_UNDER_VALGRIND() ? 1 : 0;
}
BENCHMARK(BM_HeadlessTimedMatchInstructions)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeadlessTimedMatch(benchmark::State& state) {
    ls::Log::game().setSinks({});
    double gameSeconds = 0, matchSeconds = 0, startSeconds = 0;
    for (auto _ : state) gameSeconds += playMatch(startSeconds, matchSeconds);
    const double wall = matchSeconds + startSeconds;
    const double speedup = wall > 0 ? gameSeconds / wall : 0;
    state.counters["speedup"] = speedup;
    state.counters["goal_speedup"] = kGoalSpeedup;
    state.counters["goal_met"] = speedup >= kGoalSpeedup ? 1 : 0;
    state.counters["speedup_match"] = matchSeconds > 0 ? gameSeconds / matchSeconds : 0;
    state.counters["startup_ms"] = startSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessTimedMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
