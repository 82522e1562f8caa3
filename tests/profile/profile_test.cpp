#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/main_menu_script.h"
#include "match/game_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/preference_store.h"
#include "profile/data_manager.h"
#include "profile/timed_rewards.h"

namespace lodestone {
namespace {

struct ProfileTest : testing::Test {
    ls::PreferenceStore& store() { return ls::PreferenceStore::current(); }
    ls::Engine engine;  // a fresh in-memory store
};

TEST_F(ProfileTest, FreshProfileReadsTheDefaults) {
    engine.createObject("Profile").addComponent<DataManager>();
    ASSERT_TRUE(DataManager::instance);
    EXPECT_EQ(DataManager::PlayerName(), "You");
    EXPECT_EQ(DataManager::GameMode(), 0);
    EXPECT_EQ(DataManager::Rank(), 0);
    EXPECT_EQ(DataManager::RankPoints(), 0);
    // The first step of the ladder: 50 + 50 * rank, with rank 0.
    EXPECT_EQ(DataManager::MaxRankpoints(), 50);
    EXPECT_EQ(DataManager::SelectedCharacter(), 0);
    EXPECT_EQ(DataManager::MaxPoints(), 0);
    EXPECT_EQ(DataManager::MaxKill(), 0);
    EXPECT_EQ(DataManager::FirstInClassicMode(), 0);
}

TEST_F(ProfileTest, StoredEmptyNameStaysEmptyAndWritesGoStraightToTheStore) {
    // The same name writes when given an argument and reads when called without one. A stored
    // empty name must not be taken for a missing one, which would read as "You". No DataManager
    // object is needed for either.
    DataManager::PlayerName("");
    EXPECT_EQ(DataManager::PlayerName(), "");
    DataManager::RankPoints(170);
    EXPECT_EQ(store().getInt("RankPoints"), 170);
}

TEST_F(ProfileTest, PlayTimeCounterCountsADayWhenThePeriodRunsOut) {
    auto* t = engine.createObject("Timer").addComponent<TimedRewards>(1.0f);
    EXPECT_EQ(TimedRewards::Days(), 1);  // "playingDays" defaults to 1
    for (int i = 0; i < 59; ++i) engine.advanceFrame();
    EXPECT_EQ(t->remainingTime, 0);
    EXPECT_FALSE(t->canClaim);
    engine.advanceFrame();
    engine.advanceFrame();
    EXPECT_EQ(TimedRewards::Days(), 2);
    EXPECT_EQ(store().getInt("playingDays"), 2);
    EXPECT_FALSE(t->canClaim);  // the reset starts the next period
}

TEST_F(ProfileTest, AClaimStartsAPeriodNowAndHoldsTheCounterUntilReset) {
    auto* t = engine.createObject("Timer").addComponent<TimedRewards>(10.0f);
    for (int i = 0; i < 60 * 4; ++i) engine.advanceFrame();
    ASSERT_NEAR(t->timer, 6.0, 0.05);
    t->Claim();
    const auto stored = ls::parseRoundTrip(store().getString("TimedRewardsTime"));
    ASSERT_TRUE(stored);
    EXPECT_NEAR(ls::DateTime::now().totalSecondsSince(*stored), 0, 5);
    EXPECT_EQ(t->timer, 10.0);
    EXPECT_TRUE(t->canClaim);
    // Claimable: the counter stands still, however long the game runs, and counts no day.
    for (int i = 0; i < 60 * 15; ++i) engine.advanceFrame();
    EXPECT_EQ(t->timer, 10.0);
    EXPECT_EQ(TimedRewards::Days(), 1);
    t->Reset();
    EXPECT_FALSE(t->canClaim);
    EXPECT_FALSE(store().hasKey("TimedRewardsTime"));
    engine.advanceFrame();
    EXPECT_LT(t->timer, 10.0);
}

TEST_F(ProfileTest, PeriodStartSurvivesBeingInactive) {
    auto& obj = engine.createObject("Timer");
    auto* t = obj.addComponent<TimedRewards>(100.0f);
    for (int i = 0; i < 60 * 10; ++i) engine.advanceFrame();
    // Deactivating stores a start moment set back by the time already counted; activating works
    // out the remainder from it.
    obj.setActive(false);
    const std::string stored = store().getString("TimedRewardsTime");
    ASSERT_TRUE(ls::parseRoundTrip(stored));
    obj.setActive(true);
    // About 90 s of the period are left: 10 s counted as game time, almost none on the wall clock.
    EXPECT_NEAR(t->timer, 90.0, 0.5);
}

TEST_F(ProfileTest, ClosedThirtyMinutesInAndReopenedTenMinutesLaterLeavesTwenty) {
    auto& obj = engine.createObject("Timer");
    auto* t = obj.addComponent<TimedRewards>(3600.0f);
    t->timer = 1800;  // thirty minutes into the hour
    obj.setActive(false);
    auto start = ls::parseRoundTrip(store().getString("TimedRewardsTime"));
    ASSERT_TRUE(start);
    EXPECT_NEAR(ls::DateTime::now().totalSecondsSince(*start), 1800, 1);
    // Ten minutes pass while the game is closed.
    store().setString("TimedRewardsTime", ls::formatRoundTrip(start->addSeconds(-600)));
    obj.setActive(true);
    EXPECT_NEAR(t->timer, 1200, 1);
    EXPECT_EQ(TimedRewards::Days(), 1);
}

TEST_F(ProfileTest, ReopenedFiveHoursLaterAddsOneDayOnly) {
    store().setInt("playingDays", 1);
    store().setString("TimedRewardsTime",
                      ls::formatRoundTrip(ls::DateTime::now().addSeconds(-1800 - 5 * 3600.0)));
    auto* t = engine.createObject("Timer").addComponent<TimedRewards>(3600.0f);
    engine.advanceFrame();
    EXPECT_EQ(TimedRewards::Days(), 2);
    EXPECT_EQ(t->timer, 3600.0);
}

TEST_F(ProfileTest, PeriodThatRanOutWhileClosedAddsOneDay) {
    store().setInt("playingDays", 4);
    const auto start = ls::DateTime::now().addSeconds(-3 * 3600.0);
    store().setString("TimedRewardsTime", ls::formatRoundTrip(start));
    engine.createObject("Timer").addComponent<TimedRewards>(3600.0f);
    engine.advanceFrame();
    EXPECT_EQ(TimedRewards::Days(), 5);
    EXPECT_FALSE(store().hasKey("TimedRewardsTime"));
}

TEST_F(ProfileTest, UnreadableStartMomentStartsAFreshPeriodWithAnError) {
    ls::LogCapture log;
    store().setString("TimedRewardsTime", "yesterday-ish");
    auto* t = engine.createObject("Timer").addComponent<TimedRewards>(3600.0f);
    // Text that cannot be parsed is treated like no stored start: a full period, plus exactly one
    // error line.
    EXPECT_EQ(t->timer, 3600.0);
    EXPECT_EQ(log.errorLines().size(), 1u);
}

// Points earned in all: the ranks climbed and the points towards the next. -1 if the ladder is
// inconsistent (each rank needs 50 more than the one before).
int totalProgress(int rank, int rankPoints, int maxRankpoints) {
    // The limit must match the rank exactly, for example 150 at rank 2, so a rank saved without
    // its new limit gives -1.
    if (rank < 0 || rankPoints < 0 || maxRankpoints != 50 + 50 * rank) return -1;
    int total = rankPoints;
    // Rank 1 with 10 points gives 50 + 10 = 60, so climbing a rank leaves the total unchanged.
    for (int r = 0; r < rank; ++r) total += 50 + 50 * r;
    return total;
}

// A few matches and menu visits, through the game's own code; after each step the progress that
// step reported is written to `out`.
[[noreturn]] void scriptedRun(const std::string& path, FILE* out) {
    ls::Engine engine;
    ls::PreferenceStore::open(path);
    auto* gm = engine.createObject("GameManager").addComponent<GameManager>();
    auto* menu = engine.createObject("Menu").addComponent<MainMenuScript>();
    gm->playerDic.append(DataManager::PlayerName(), 100);
    auto report = [&] {
        std::fprintf(
            out, "%d\n",
            totalProgress(DataManager::Rank(), DataManager::RankPoints(), DataManager::MaxRankpoints()));
        std::fflush(out);
    };
    for (int match = 0; match < 10; ++match) {
        gm->CheckingPlayerPosition();  // first place: 20 points
        report();
        menu->isRankIncrease();
        report();
    }
    std::fclose(out);
    ls::PreferenceStore::close();
    _exit(0);
}

TEST(ProfileKillTest, KilledAfterAnyCommittedSaveNoProgressIsLostAndTheLadderHolds) {
    ls::Engine engine;  // the parent's store
    const std::string dir = testing::TempDir() + "/profile-kill-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/profile.db";
    bool finished = false;
    for (int kill = 1; kill < 100 && !finished; ++kill) {
        SCOPED_TRACE("killed after save " + std::to_string(kill));
        std::filesystem::remove(path);
        const std::string reports = dir + "/reported";
        FILE* out = std::fopen(reports.c_str(), "w");
        ASSERT_NE(out, nullptr);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            setenv("LODESTONE_TEST_EXIT_AFTER_COMMITS", std::to_string(kill).c_str(), 1);
            scriptedRun(path, out);
        }
        std::fclose(out);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        finished = WEXITSTATUS(status) == 0;

        int reported = 0;
        FILE* in = std::fopen(reports.c_str(), "r");
        ASSERT_NE(in, nullptr);
        for (int v = 0; std::fscanf(in, "%d", &v) == 1;) reported = v;
        std::fclose(in);

        ls::PreferenceStore::open(path);
        const int saved =
            totalProgress(DataManager::Rank(), DataManager::RankPoints(), DataManager::MaxRankpoints());
        ls::PreferenceStore::close();
        EXPECT_GE(saved, reported) << "rank " << DataManager::Rank();
        if (finished) {
            EXPECT_EQ(saved, 200);  // ten first places
        }
    }
    EXPECT_TRUE(finished);
    std::filesystem::remove_all(dir);
}

// Two games on one profile, each pausing 3 ms after every read of a value, as a busy machine may,
// and each awarding as fast as it can (so saves also wait in memory while the other holds the
// lock): every award must be counted once, and the ladder must stay whole.
TEST(ProfileRaceTest, TwoGamesOnOneProfileNeitherLoseNorInventRankPoints) {
    ls::Engine engine;  // the store, of the parent and of each game forked from it
    const std::string dir = testing::TempDir() + "/profile-race-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/profile.db";
    ls::PreferenceStore::open(path);  // made and marked before the two start
    ls::PreferenceStore::close();
    constexpr int kGames = 2, kAwards = 15, kPoints = 10;
    pid_t children[kGames];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_NE(child, -1);
        if (child != 0) continue;
        ls::PreferenceStore::setConnectionHookForTests([](sqlite3* db) {
            sqlite3_trace_v2(
                db, SQLITE_TRACE_PROFILE,
                [](unsigned, void*, void* stmt, void*) {
                    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
                    if (sql && std::string_view(sql).starts_with("SELECT type, value")) usleep(3000);
                    return 0;
                },
                nullptr);
        });
        ls::PreferenceStore::open(path);
        for (int i = 0; i < kAwards; ++i) {
            DataManager::AwardMatch(kPoints, false);
            DataManager::RankUpIfDue();
        }
        // Whatever had to wait in memory (the other game holding the lock) is saved on the way out.
        ls::PreferenceStore::close();
        _exit(0);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ls::PreferenceStore::open(path);
    EXPECT_EQ(totalProgress(DataManager::Rank(), DataManager::RankPoints(), DataManager::MaxRankpoints()),
              kGames * kAwards * kPoints)
        << "rank " << DataManager::Rank() << ", " << DataManager::RankPoints() << " of "
        << DataManager::MaxRankpoints();
    ls::PreferenceStore::close();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lodestone
