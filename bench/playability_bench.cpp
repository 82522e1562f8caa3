// Playability figures over ten seeded headless matches each (figures, not timings):
// - a newcomer's wandering steering (a new direction every 2 s) in a timed match: the size level
//   it reaches ("wander_level_min", "wander_level_median", "wander_reach_3" of 10);
// - the strong bot in a timed match: its points over the best opponent's ("strong_over_best_*");
// - the strong bot in survival: how many of the ten it loses ("survival_losses");
// - a newcomer's steering (the nearest metal with a ring on screen, 0.3 s late, never fleeing)
//   from a fresh profile: its lowest level in a timed match ("newcomer_level_min"), how often it
//   ends in the top half ("newcomer_top_half" of 10) and its median survival time
//   ("newcomer_survival_median_s");
// - the strong bot against full-strength opponents (a Master's profile): its points over the best
//   opponent's ("strong_high_over_best_median", "strong_high_over_best_max").
// "newcomer_goal_met" is 1 when the newcomer reaches level 5 in every timed match, the top half in
// at least five, survives 90 s at the median, the strong bot wins most timed matches and at full
// strength the best opponent stays within 3x of it at the median.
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
constexpr double kMatchCapSeconds = 420;
constexpr int kGoalLevel = 5, kGoalTopHalf = 5, kMasterRank = 15;
constexpr double kGoalSurvivalSeconds = 90, kGoalStrongOverBest = 3;

enum class Steering { Strong, Wander, Newcomer };

struct Result {
    int level = 0, points = 0, bestOpponent = 0, place = 0, field = 0, caught = 0;
    bool lost = false, over = false;
    double seconds = 0;
};

Result playOne(int seed, bool survival, Steering steering, int rank = 0) {
    Result r;
    {
        ls::Engine engine(ls::EngineSettings{.headless = true,
                                             .fixedFrame = 1.0 / 60,
                                             .seed = static_cast<std::uint64_t>(seed),
                                             .seeded = true});
        registerScenes();
        ls::PreferenceStore::current().setInt("GameMode", survival ? 1 : 0);
        if (rank > 0) {
            ls::PreferenceStore::current().setInt("Rank", rank);
            ls::PreferenceStore::current().setInt("MaxRankpoints", 50 * (rank + 1));
        }
        GameOptions options;
        options.autoplay = true;
        installMatchWatcher(engine, options);
        bool over = false;
        MatchOutcome outcome = MatchOutcome::TimeUp;
        auto watcher = GamePlayGUI::onMatchEnded();
        // Read at the end itself: the bot restarts a moment later.
        GamePlayGUI::onMatchEnded() = [&, watcher](MatchOutcome o, int rank) {
            over = true;
            outcome = o;
            if (auto* p = PlayerController::instance.get()) {
                r.level = p->level;
                r.points = static_cast<int>(p->totalPoints);
            }
            if (auto* gui = GamePlayGUI::instance.get()) r.seconds = engine.time() - gui->startTime;
            const std::string me = DataManager::PlayerName();
            if (auto* gm = GameManager::instance.get()) {
                r.field = static_cast<int>(gm->playerDic.size());
                for (std::size_t i = 0; i < gm->playerDic.size(); ++i) {
                    const auto& [name, points] = gm->playerDic.at(i);
                    if (name != me) r.bestOpponent = std::max(r.bestOpponent, points);
                    if (name == me && r.place == 0) r.place = static_cast<int>(i) + 1;
                }
            }
            if (watcher) watcher(o, rank);
        };
        if (auto* bot = engine.findObjectOfType<AutoplayBot>()) {
            bot->wander = steering == Steering::Wander;
            bot->newcomer = steering == Steering::Newcomer;
            bot->matchesWanted = 1000;  // stay in the arena: the figures are read after the end
        }
        // From the menu, as a player starts: the bot presses Play.
        engine.buildScene(*ls::SceneRegistry::current().find(kMenuScene));
        bool out = false;
        for (int i = 0; i < kMatchCapSeconds * 60 && !over; ++i) {
            engine.advanceFrame();
            auto* p = PlayerController::instance.get();
            const bool nowOut = p && !p->gameObject()->activeSelf();
            r.caught += nowOut && !out;
            out = nowOut;
        }
        r.lost = over && outcome == MatchOutcome::GameOver;
        r.over = over;
    }
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v[v.size() / 2] + v[(v.size() - 1) / 2]) / 2;
}

void BM_Playability(benchmark::State& state) {
    ls::Log::game().setSinks({});
    for (auto _ : state) {
        std::vector<double> levels, ratios, highRatios, newcomerLevels, newcomerSurvival;
        int reach3 = 0, losses = 0, topHalf = 0, strongWins = 0;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            const Result w = playOne(seed, false, Steering::Wander);
            const Result s = playOne(seed, false, Steering::Strong);
            const Result v = playOne(seed, true, Steering::Strong);
            const Result n = playOne(seed, false, Steering::Newcomer);
            const Result ns = playOne(seed, true, Steering::Newcomer);
            const Result h = playOne(seed, false, Steering::Strong, kMasterRank);
            levels.push_back(w.level);
            reach3 += w.level >= 3;
            ratios.push_back(s.bestOpponent > 0 ? static_cast<double>(s.points) / s.bestOpponent : 0);
            highRatios.push_back(h.bestOpponent > 0 ? static_cast<double>(h.points) / h.bestOpponent : 0);
            strongWins += s.place == 1;
            losses += v.lost;
            newcomerLevels.push_back(n.level);
            topHalf += n.place > 0 && n.place <= (n.field + 1) / 2;
            // A survival match not lost was survived to its end.
            newcomerSurvival.push_back(ns.lost ? ns.seconds : kMatchCapSeconds);
            std::printf(
                "seed %2d  wander: level %2d, %4d pts  |  strong: %5d pts vs best opponent %5d, at Master "
                "%5d vs %5d  |  survival: %s at level %d after %.0f s\n"
                "         newcomer: level %2d, %4d pts, place %2d of %2d, caught %d  |  newcomer survival: "
                "%s at level "
                "%d after %.0f s\n",
                seed, w.level, w.points, s.points, s.bestOpponent, h.points, h.bestOpponent,
                !v.over  ? "unfinished"
                : v.lost ? "lost"
                         : "won",
                v.level, v.seconds, n.level, n.points, n.place, n.field, n.caught,
                !ns.over  ? "unfinished"
                : ns.lost ? "lost"
                          : "won",
                ns.level, ns.seconds);
        }
        state.counters["wander_level_min"] = *std::min_element(levels.begin(), levels.end());
        state.counters["wander_level_median"] = median(levels);
        state.counters["wander_reach_3"] = reach3;
        state.counters["strong_over_best_median"] = median(ratios);
        state.counters["strong_over_best_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["strong_wins"] = strongWins;
        state.counters["strong_high_over_best_median"] = median(highRatios);
        state.counters["strong_high_over_best_max"] = *std::max_element(highRatios.begin(), highRatios.end());
        state.counters["survival_losses"] = losses;
        const double levelMin = *std::min_element(newcomerLevels.begin(), newcomerLevels.end());
        const double survived = median(newcomerSurvival);
        state.counters["newcomer_level_min"] = levelMin;
        state.counters["newcomer_top_half"] = topHalf;
        state.counters["newcomer_survival_median_s"] = survived;
        const bool met = levelMin >= kGoalLevel && topHalf >= kGoalTopHalf &&
                         survived >= kGoalSurvivalSeconds && strongWins * 2 > kSeeds &&
                         median(highRatios) <= kGoalStrongOverBest;
        state.counters["newcomer_goal_met"] = met ? 1 : 0;
    }
}
BENCHMARK(BM_Playability)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
