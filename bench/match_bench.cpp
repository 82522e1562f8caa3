// A whole timed match of the default arena, headless, with the autoplay bot at the joystick:
// game seconds simulated per wall second (reported as the "speedup" counter).
#include <benchmark/benchmark.h>

#include "match/event_manager.h"
#include "match/game_play_gui.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/preference_store.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace {

void BM_HeadlessTimedMatch(benchmark::State& state) {
    ls::Log::game().setSinks({});
    lodestone::registerScenes();
    double gameSeconds = 0;
    for (auto _ : state) {
        ls::PreferenceStore::current().openMemory();
        lodestone::EventManager::clearAll();
        ls::Engine engine(
            ls::EngineSettings{.headless = true, .fixedFrame = 1.0 / 60, .seed = 5, .seeded = true});
        lodestone::GameOptions options;
        options.autoplay = true;
        lodestone::installMatchWatcher(engine, options);
        engine.buildScene(*ls::SceneRegistry::global().find(lodestone::kArenaScene));
        engine.runFor(125);
        gameSeconds += engine.time();
        lodestone::GamePlayGUI::onMatchEnded = nullptr;
    }
    state.counters["speedup"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessTimedMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
