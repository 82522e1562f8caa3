// Whole matches, headless and seeded, through the real scenes and the autoplay bot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "match/event_manager.h"
#include "match/game_play_gui.h"
#include "platform/core/engine.h"
#include "platform/store/preference_store.h"
#include "profile/data_manager.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

// The fields lines and reports are filled in step, so lines[i] is the raw text that reports[i] was
// parsed from. The raw text lets a test compare two runs byte for byte. The three numbers are the
// profile's state after the last match.
struct MatchRun {
    std::vector<nlohmann::json> reports;
    std::vector<std::string> lines;
    int rankPoints = 0, rank = 0, maxRankpoints = 0;
};

// Plays from `scene` until the bot has seen `matches` matches end, on a fresh in-memory profile.
MatchRun play(int scene, int matches, int storedMode, std::uint64_t seed, double maxSeconds) {
    // The process id keeps runs of this test elsewhere on the machine off the same file.
    const std::string report = testing::TempDir() + "/e2e_report_" + std::to_string(getpid()) + "_" +
                               std::to_string(seed) + ".jsonl";
    // Whatever an earlier process with the same id and seed left under this name must not be read
    // back as this run's matches.
    std::remove(report.c_str());
    MatchRun run;
    {
        // The inner block ends the engine before the report is read back. The profile numbers are
        // copied out before that, while the engine that holds the in-memory profile still exists.
        // The fixed frame of 1/60 second and the seed take the wall clock and chance out of the
        // run.
        ls::Engine engine(
            ls::EngineSettings{.headless = true, .fixedFrame = 1.0 / 60, .seed = seed, .seeded = true});
        // The mode has to be stored before the scene is built. A negative value leaves the profile
        // as it starts, which is how the menu test gets the default mode.
        if (storedMode >= 0) DataManager::GameMode(storedMode);
        registerScenes();
        GameOptions options;
        options.autoplay = true;
        options.matches = matches;
        options.report = report;
        installMatchWatcher(engine, options);
        // Scenes must be registered by now, since the result of the lookup is dereferenced at
        // once.
        engine.buildScene(*ls::SceneRegistry::current().find(scene));
        // A cap in engine time, not the expected length. A run cut off by it yields fewer reports,
        // which the tests catch by asserting the report count first.
        engine.runFor(maxSeconds);
        run.rankPoints = DataManager::RankPoints();
        run.rank = DataManager::Rank();
        run.maxRankpoints = DataManager::MaxRankpoints();
    }
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        run.lines.push_back(line);
        // Text that is not valid JSON throws here and so fails the test.
        run.reports.push_back(nlohmann::json::parse(line));
    }
    std::remove(report.c_str());
    return run;
}

// Equal points may stand next to each other in either order. A board of no rows or one row passes,
// so the caller checks the size separately.
void expectSortedBoard(const nlohmann::json& r) {
    const auto& board = r["leaderboard"];
    for (std::size_t i = 1; i < board.size(); ++i)
        EXPECT_GE(board[i - 1]["points"].get<int>(), board[i]["points"].get<int>());
}

TEST(EndToEnd, TimedMatchEndsOnTimeWithTheWholeBoardAndThePlaceAward) {
    const MatchRun run = play(kArenaScene, 1, kStoredTimed, 5, 200);
    ASSERT_EQ(run.reports.size(), 1u);
    const auto& r = run.reports[0];
    EXPECT_EQ(r["mode"], "timed");
    EXPECT_EQ(r["outcome"], "time-up");
    EXPECT_NEAR(r["seconds"].get<double>(), 120.0, 0.1);
    EXPECT_EQ(r["leaderboard"].size(), 21u);  // the player and twenty opponents
    expectSortedBoard(r);
    const int place = r["player"]["place"];
    // Indexed by place, with slot 0 as filler: second place earns 10, fifth earns 2, and sixth or
    // twenty-first falls through to 1.
    const int award[] = {0, 20, 10, 5, 3, 2};
    EXPECT_EQ(r["rankPoints"].get<int>(), place >= 1 && place <= 5 ? award[place] : 1);
    // The profile started fresh, so its total must equal this one award.
    EXPECT_EQ(run.rankPoints, r["rankPoints"].get<int>());
}

TEST(EndToEnd, SurvivalMatchReachesAnEndWithTheMatchingAward) {
    const MatchRun run = play(kArenaScene, 1, kStoredSurvival, 11, 400);
    ASSERT_EQ(run.reports.size(), 1u);
    const auto& r = run.reports[0];
    EXPECT_EQ(r["mode"], "survival");
    const std::string outcome = r["outcome"];
    // This stops the test on an unknown outcome, because the award check below reads everything
    // but "level-clear" as a loss.
    ASSERT_TRUE(outcome == "level-clear" || outcome == "game-over") << outcome;
    EXPECT_EQ(r["rankPoints"].get<int>(), outcome == "level-clear" ? 30 : 0);
    EXPECT_EQ(run.rankPoints, r["rankPoints"].get<int>());
}

TEST(EndToEnd, SameSeedSameMatch) {
    const MatchRun a = play(kArenaScene, 1, kStoredTimed, 21, 200);
    const MatchRun b = play(kArenaScene, 1, kStoredTimed, 21, 200);
    // Without this, two runs that reported nothing would compare as equal.
    ASSERT_EQ(a.lines.size(), 1u);
    EXPECT_EQ(a.lines, b.lines);
}

TEST(EndToEnd, ThreeMatchesThroughTheMenuKeepTheLadderConsistent) {
    const MatchRun run = play(kMenuScene, 3, -1, 8, 1200);
    ASSERT_EQ(run.reports.size(), 3u);
    int awarded = 0;
    for (const auto& r : run.reports) {
        EXPECT_EQ(r["mode"], "timed");  // a fresh profile plays the timed mode
        awarded += r["rankPoints"].get<int>();
    }
    // The menu promotes at most once per visit: two visits came between the three matches.
    int points = 0, needed = 50, rank = 0, sofar = 0;
    // Replays the ladder by hand, with the promotion tested before a match's award is added. Three
    // awards of 20 give 40 points before the third match, which is under 50, so the run ends with
    // 60 points at rank 0: no menu visit follows the last match.
    for (std::size_t i = 0; i < run.reports.size(); ++i) {
        if (i > 0 && points >= needed) {
            points -= needed;
            needed += 50;
            ++rank;
        }
        const int award = run.reports[i]["rankPoints"].get<int>();
        points += award;
        sofar += award;
    }
    EXPECT_EQ(sofar, awarded);
    EXPECT_EQ(run.rankPoints, points);
    EXPECT_EQ(run.rank, rank);
    EXPECT_EQ(run.maxRankpoints, needed);
}

}  // namespace
}  // namespace lodestone
