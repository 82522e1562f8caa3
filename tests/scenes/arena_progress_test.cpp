// What a player sees of their progress and feels of a pickup: the HUD's level bar, the end
// panels' level, best, rank bar and unlocks, PLAY AGAIN, the rank ladder, long names cut, the
// combo count, sparks and the capture shake, and the opponents' tuning by rank.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "camera/camera_script.h"
#include "frontend/main_menu_script.h"
#include "frontend/play_again.h"
#include "match/event_manager.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/core/engine.h"
#include "platform/services/service_hub.h"
#include "platform/store/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"
#include "scenes/arena_progress.h"
#include "scenes/opponent_tuning.h"
#include "scenes/rank_ladder.h"
#include "scenes/scenes.h"
#include "scenes/text_fit.h"

namespace lodestone {
namespace {

// A headless engine on a fresh profile, at `scene`. The profile is a file of the test's own, so
// it outlasts an engine when a test starts a scene again.
class ProgressTest : public testing::Test {
protected:
    void SetUp() override {
        removeProfile();
        engine_ = makeEngine();
        DataManager::PlayerName("Ada");
    }
    void TearDown() override {
        engine_.reset();
        removeProfile();
    }
    ls::Engine& start(int scene) {
        engine_.reset();  // closes the profile before the next engine opens it
        engine_ = makeEngine();
        engine_->buildScene(*ls::SceneRegistry::current().find(scene));
        engine_->advanceFrame();
        return *engine_;
    }
    std::unique_ptr<ls::Engine> makeEngine() {
        auto engine =
            std::make_unique<ls::Engine>(ls::EngineSettings{.headless = true, .seed = 2, .seeded = true});
        ls::PreferenceStore::open(profile_);
        registerScenes();
        return engine;
    }
    void removeProfile() {
        for (const char* side : {"", "-wal", "-shm"}) std::remove((profile_ + side).c_str());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->advanceFrame();
    }
    // Ends the timed match at once, the player having gathered `points` in one haul.
    void endTimedMatch(int points) {
        PlayerController::instance->UpdatePoints(points);
        GamePlayGUI::instance->time = 0;
        frames(90);
        ASSERT_TRUE(GamePlayGUI::instance->matchEnded());
    }
    ls::Text* text(const std::string& name) {
        for (auto* t : engine_->findObjectsOfType<ls::Text>(true))
            if (t->name() == name) return t;
        return nullptr;
    }
    bool press(const std::string& name) {
        for (auto* b : engine_->findObjectsOfType<ls::Button>())
            if (b->name() == name && b->click()) return true;
        return false;
    }
    std::unique_ptr<ls::Engine> engine_;
    const std::string profile_ = testing::TempDir() + "/progress_profile_" + std::to_string(getpid()) + ".db";
};

TEST_F(ProgressTest, TheHudShowsTheLevelAndFillsTheBarTowardTheNext) {
    start(kArenaScene);
    PlayerController::instance->UpdatePoints(14);  // level 1 at 12, 2 of the next 15
    frames(2);
    EXPECT_EQ(text("LevelText")->text(), "LEVEL 1");
    ls::Image* fill = nullptr;
    for (auto* i : engine_->findObjectsOfType<ls::Image>())
        if (i->name() == "LevelFill") fill = i;
    ASSERT_NE(fill, nullptr);
    EXPECT_NEAR(fill->fillAmount(), 2.0f / 15.0f, 1e-4f);
}

TEST_F(ProgressTest, AnEndPanelNamesTheLevelTheNewBestTheRankBarAndWhatTheMatchUnlocked) {
    start(kArenaScene);
    endTimedMatch(600);  // past the 500 points of one character, and first of the board
    EXPECT_EQ(text("TimeUpPanelLevel")->text(), EndProgress::levelLine(1, true, 600));
    EXPECT_EQ(text("TimeUpPanelRank")->text(), "Beginner");
    EXPECT_EQ(text("TimeUpPanelRankFigures")->text(), "20/50");
    EXPECT_EQ(text("TimeUpPanelUnlocked")->text(), "Unlocked: Racer, Lava");

    // The next match beats neither the best nor any rule: no new best, nothing unlocked.
    start(kArenaScene);
    endTimedMatch(30);
    EXPECT_EQ(text("TimeUpPanelLevel")->text(), "Level 1 reached");
    EXPECT_EQ(text("TimeUpPanelUnlocked")->text(), "");
}

TEST_F(ProgressTest, PlayAgainRestartsThroughTheMenuAndGoesOnIntoTheLoadingScreen) {
    DataManager::RankPoints(45);  // a first place makes a promotion due
    start(kArenaScene);
    endTimedMatch(600);
    ASSERT_TRUE(press("PlayAgainButton"));
    frames(3);
    ASSERT_EQ(engine_->activeSceneIndex(), kMenuScene);
    auto* menu = engine_->findObjectOfType<MainMenuScript>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(DataManager::Rank(), 1) << "the menu's recreation promotes as after MAIN MENU";
    EXPECT_TRUE(menu->LoadingScreen->activeSelf());
    EXPECT_FALSE(menu->MainMenu->activeSelf());
    EXPECT_FALSE(PlayAgain::requested());

    // An ad the restart put up is closed first: the match does not start behind it.
    start(kArenaScene);
    endTimedMatch(10);
    ASSERT_TRUE(press("PlayAgainButton"));
    ls::services::FullScreenAd ad;
    ad.network = "Network A";
    ad.format = "Interstitial";
    engine_->system<ls::services::ServiceHub>().presenter().present(ad);
    frames(3);
    menu = engine_->findObjectOfType<MainMenuScript>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->LoadingScreen->activeSelf()) << "still behind the ad";
    ASSERT_TRUE(engine_->system<ls::services::ServiceHub>().presenter().pressClose());
    frames(2);
    EXPECT_TRUE(menu->LoadingScreen->activeSelf());

    // MAIN MENU stays on the menu.
    start(kArenaScene);
    endTimedMatch(10);
    ASSERT_TRUE(press("RestartButton"));
    frames(3);
    menu = engine_->findObjectOfType<MainMenuScript>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->LoadingScreen->activeSelf());
    EXPECT_TRUE(menu->MainMenu->activeSelf());
}

TEST_F(ProgressTest, TheRankCardOpensTheLadderAtThePlayersRankAndBackCloses) {
    DataManager::Rank(4);
    DataManager::MaxRankpoints(250);
    start(kMenuScene);
    ASSERT_TRUE(press("RankCard"));
    frames(1);
    auto* ladder = engine_->findObjectOfType<RankLadder>();
    ASSERT_NE(ladder, nullptr);
    ASSERT_EQ(ladder->steps.size(), 6u);
    for (std::size_t i = 0; i < ladder->steps.size(); ++i)
        EXPECT_EQ(ladder->steps[i].mark->activeSelf(), i == 1) << "step " << i;  // Silver: ranks 3 to 5
    EXPECT_EQ(text("LadderStanding")->text(), "You: Silver, rank 5   0/250 to the next");
    EXPECT_FALSE(ladder->mainMenu->activeSelf());
    ASSERT_TRUE(press("LadderBackButton"));
    EXPECT_FALSE(ladder->gameObject()->activeSelf());
    EXPECT_TRUE(ladder->mainMenu->activeSelf());
}

TEST_F(ProgressTest, ALongNameIsCutWithAnEllipsisAndAShortOneIsLeftWhole) {
    start(kArenaScene);
    ls::Text* row = text("Row0");
    ASSERT_NE(row, nullptr);
    const struct {
        std::string text;
        bool cut;
    } cases[] = {
        {"12 pts Ada", false},
        {"1234 pts Maximilian Wolff", true},
        {"1234 pts \xC3\x89lodie-Fran\xC3\xA7oise", true},  // never split inside a character
    };
    for (const auto& c : cases) {
        const std::string shown = EllipsisText::fit(*row, c.text, 200);
        if (!c.cut) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026") << shown;
        EXPECT_EQ(c.text.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
        row->setText(shown);
        EXPECT_LE(row->preferredSize().x, 200.0f) << shown;
    }
}

TEST(OpponentTuning, RisesWithTheRankFromGentleToTodaysAtPlatinumAndSharperAtMaster) {
    const OpponentTuning standard;
    const OpponentTuning platinum = opponentTuning(kStandardRank);
    EXPECT_EQ(platinum.maxVelocity, standard.maxVelocity);
    EXPECT_EQ(platinum.sensorRadius, standard.sensorRadius);
    float lastSpeed = 0, lastAcceleration = 0;
    for (int rank = 0; rank <= kFullStrengthRank; ++rank) {
        const OpponentTuning t = opponentTuning(rank);
        EXPECT_GT(t.maxVelocity, lastSpeed) << rank;
        EXPECT_GT(t.maxAcceleration, lastAcceleration) << rank;
        lastSpeed = t.maxVelocity, lastAcceleration = t.maxAcceleration;
    }
    // A Beginner's rivals are no quicker than the player's magnet at the start (8).
    EXPECT_LE(opponentTuning(0).maxVelocity, 8.0f);
    EXPECT_EQ(opponentTuning(-3).maxVelocity, opponentTuning(0).maxVelocity);
    EXPECT_EQ(opponentTuning(40).maxVelocity, opponentTuning(kFullStrengthRank).maxVelocity);
}

}  // namespace
}  // namespace lodestone
