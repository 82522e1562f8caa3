// Playability figures over ten seeded headless matches each (figures, not timings):
// - a newcomer's wandering steering (a new direction every 2 s) in a timed match: the size level
//   it reaches ("wander_level_min", "wander_level_median", "wander_reach_3" of 10);
// - the strong bot in a timed match: its points over the best opponent's ("strong_over_best_*");
// - the strong bot in survival: how many of the ten it loses ("survival_losses").
// Each match's line is printed too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "match/event_manager.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/preference_store.h"
#include "profile/data_manager.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace {

using namespace lodestone;

constexpr int kSeeds = 10;

struct Result {
    int level = 0, points = 0, bestOpponent = 0;
    bool lost = false, over = false;
    double seconds = 0;
};

Result playOne(int seed, bool survival, bool wander) {
    ls::PreferenceStore::current().openMemory();
    ls::PreferenceStore::current().setInt("GameMode", survival ? 1 : 0);
    EventManager::OnSizedIncrease.clear();
    Result r;
    {
        ls::Engine engine(ls::EngineSettings{.headless = true,
                                             .fixedFrame = 1.0 / 60,
                                             .seed = static_cast<std::uint64_t>(seed),
                                             .seeded = true});
        GameOptions options;
        options.autoplay = true;
        installMatchWatcher(engine, options);
        bool over = false;
        MatchOutcome outcome = MatchOutcome::TimeUp;
        auto watcher = GamePlayGUI::onMatchEnded;
        // Read at the end itself: the bot restarts a moment later.
        GamePlayGUI::onMatchEnded = [&, watcher](MatchOutcome o, int rank) {
            over = true;
            outcome = o;
            if (auto* p = PlayerController::instance.get()) {
                r.level = p->level;
                r.points = static_cast<int>(p->totalPoints);
            }
            if (auto* gui = GamePlayGUI::instance.get()) r.seconds = engine.time() - gui->startTime;
            const std::string me = DataManager::PlayerName();
            if (auto* gm = GameManager::instance.get())
                for (const auto& [name, points] : gm->playerDic.entries())
                    if (name != me) r.bestOpponent = std::max(r.bestOpponent, points);
            if (watcher) watcher(o, rank);
        };
        if (auto* bot = engine.findObjectOfType<AutoplayBot>()) {
            bot->wander = wander;
            bot->matchesWanted = 1000;  // stay in the arena: the figures are read after the end
        }
        // From the menu, as a player starts: the bot presses Play.
        engine.buildScene(*ls::SceneRegistry::global().find(kMenuScene));
        for (int i = 0; i < 420 * 60 && !over; ++i) engine.advanceFrame();
        r.lost = over && outcome == MatchOutcome::GameOver;
        r.over = over;
        GamePlayGUI::onMatchEnded = nullptr;
    }
    ls::PreferenceStore::close();
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[v.size() / 2] + v[(v.size() - 1) / 2]) / 2;
}

void BM_Playability(benchmark::State& state) {
    ls::Log::game().setSinks({});
    registerScenes();
    for (auto _ : state) {
        std::vector<double> levels, ratios;
        int reach3 = 0, losses = 0;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            const Result w = playOne(seed, false, true);
            const Result s = playOne(seed, false, false);
            const Result v = playOne(seed, true, false);
            levels.push_back(w.level);
            reach3 += w.level >= 3;
            ratios.push_back(s.bestOpponent > 0 ? static_cast<double>(s.points) / s.bestOpponent : 0);
            losses += v.lost;
            std::printf(
                "seed %2d  wander: level %2d, %4d pts  |  strong: %5d pts vs best opponent %5d  |  "
                "survival: %s at level %d after %.0f s\n",
                seed, w.level, w.points, s.points, s.bestOpponent,
                !v.over  ? "unfinished"
                : v.lost ? "lost"
                         : "won",
                v.level, v.seconds);
        }
        state.counters["wander_level_min"] = *std::min_element(levels.begin(), levels.end());
        state.counters["wander_level_median"] = median(levels);
        state.counters["wander_reach_3"] = reach3;
        state.counters["strong_over_best_median"] = median(ratios);
        state.counters["strong_over_best_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["survival_losses"] = losses;
    }
}
BENCHMARK(BM_Playability)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
