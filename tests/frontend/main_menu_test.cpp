#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/core/log.h"
#include "scenes/screen_kit.h"

namespace lodestone::test {
namespace {

using MainMenuTest = MenuFixture;

float popUpX(MainMenuScript* m) {
    return m->PopUp->getComponent<ls::RectTransform>()->anchoredPosition().x;
}

TEST_F(MainMenuTest, FirstStartShowsBeginnerAtZeroOfFiftyWithClassicTicked) {
    ls::LogCapture log;
    MainMenuScript* m = openMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(DataManager::instance);
    run(2.1);
    EXPECT_EQ(DataManager::Rank(), 0);
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->RankText->text(), "Beginner");
    EXPECT_EQ(m->RankPointsText->text(), "0/50");
    EXPECT_EQ(m->RankSlider->maxValue(), 50);
    EXPECT_EQ(m->RankSlider->value(), 0);
    EXPECT_TRUE(m->ticks[0]->activeSelf());
    EXPECT_FALSE(m->ticks[1]->activeSelf());
    EXPECT_TRUE(m->MainMenu->activeInHierarchy());
    EXPECT_FALSE(m->LoadingScreen->activeSelf());
    EXPECT_FALSE(m->CharacterSelection->activeSelf());
    // No promotion: the notice stays off screen and nothing is logged.
    EXPECT_EQ(popUpX(m), -1000);
    EXPECT_FALSE(log.contains("Working"));
}

TEST_F(MainMenuTest, SurplusPromotesOncePerVisitAndTheRestWaitsForTheNextVisit) {
    DataManager::RankPoints(170);
    ls::LogCapture log;
    MainMenuScript* m = openMenu();
    EXPECT_EQ(DataManager::Rank(), 1);
    EXPECT_EQ(DataManager::RankPoints(), 120);
    EXPECT_EQ(DataManager::MaxRankpoints(), 100);
    EXPECT_TRUE(log.contains("Working"));

    run(1.5);  // slid in, resting
    EXPECT_FLOAT_EQ(popUpX(m), 0);
    run(1.0);  // counted up, sliding out
    EXPECT_EQ(m->RankPointsText->text(), "120/100");
    EXPECT_EQ(m->RankSlider->maxValue(), 100);
    EXPECT_EQ(m->RankSlider->value(), 100);  // the bar is full; the slider clamps
    run(1.0);
    EXPECT_FLOAT_EQ(popUpX(m), 1000);
    run(3.0);
    EXPECT_FLOAT_EQ(popUpX(m), 1000);  // it does not come back this visit

    log.clear();
    m = reloadMenu();
    EXPECT_EQ(DataManager::Rank(), 2);
    EXPECT_EQ(DataManager::RankPoints(), 20);
    EXPECT_EQ(DataManager::MaxRankpoints(), 150);
    EXPECT_TRUE(log.contains("Working"));
    run(2.1);
    EXPECT_EQ(m->RankPointsText->text(), "20/150");

    log.clear();
    reloadMenu();  // 20 of 150: nothing more to promote
    EXPECT_EQ(DataManager::Rank(), 2);
    EXPECT_FALSE(log.contains("Working"));
}

TEST_F(MainMenuTest, StoredRankShowsItsLadderNameAndAboveTheLadderTheSceneText) {
    const struct {
        int rank;
        std::string label;
    } cases[] = {{2, "Beginner"},  {3, "Silver"},  {9, "Gold"},
                 {10, "Platinum"}, {15, "Master"}, {16, screen::kRankAboveLadder}};
    openMenu();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        DataManager::Rank(c.rank);
        MainMenuScript* m = reloadMenu();
        EXPECT_EQ(m->RankText->text(), c.label);
        EXPECT_EQ(rankName(c.rank), c.rank > 15 ? "" : c.label);
    }
}

TEST_F(MainMenuTest, ModeChoiceIsStoredAndTickedAndTheMenuComesBack) {
    const struct {
        const char* button;
        int mode;
    } cases[] = {{"SurvivalButton", kStoredSurvival}, {"ClassicButton", kStoredTimed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        DataManager::GameMode(c.mode == kStoredTimed ? kStoredSurvival : kStoredTimed);
        MainMenuScript* m = menu() ? reloadMenu() : openMenu();
        ls::GameObject* panel = m->GameMode.get();
        ASSERT_TRUE(click("ModeButton"));
        EXPECT_FALSE(m->MainMenu->activeSelf());
        EXPECT_TRUE(panel->activeInHierarchy());
        EXPECT_FLOAT_EQ(panel->transform().localScale().y, 0);  // grows open from nothing
        run(0.3);
        EXPECT_FLOAT_EQ(panel->transform().localScale().y, 1);
        const ls::Vec2 classicCentre =
            engine.find("ClassicButton")->getComponent<ls::RectTransform>()->screenRect().center();
        ASSERT_NE(engine.system<ls::UiSystem>().raycast(classicCentre), nullptr);
        EXPECT_TRUE(
            engine.system<ls::UiSystem>().raycast(classicCentre)->transform().isChildOf(&panel->transform()));

        ASSERT_TRUE(click(c.button));
        EXPECT_EQ(DataManager::GameMode(), c.mode);
        EXPECT_TRUE(m->ticks[c.mode]->activeSelf());
        EXPECT_FALSE(m->ticks[1 - c.mode]->activeSelf());

        ASSERT_TRUE(click("ModeBackButton"));
        EXPECT_TRUE(m->MainMenu->activeSelf());
        run(0.3);
        // Closed by collapsing: still active, zero height, so it no longer takes presses.
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_FLOAT_EQ(panel->transform().localScale().y, 0);
        ls::UiElement* hit = engine.system<ls::UiSystem>().raycast(classicCentre);
        EXPECT_TRUE(!hit || !hit->transform().isChildOf(&panel->transform()));
    }
}

TEST_F(MainMenuTest, NameIsShownFromTheProfileAndStoredOnEveryEditEmptyIncluded) {
    DataManager::PlayerName("Zed");
    MainMenuScript* m = openMenu();
    ls::InputField* field = m->nameField.get();
    EXPECT_EQ(field->text(), "Zed");

    field->setText("Ann");
    EXPECT_EQ(DataManager::PlayerName(), "Ann");
    auto& ui = engine.system<ls::UiSystem>();
    ui.setFocus(field);
    ui.typeText("a");
    EXPECT_EQ(DataManager::PlayerName(), "Anna");
    ui.pressBackspace();
    EXPECT_EQ(DataManager::PlayerName(), "Ann");
    field->setText("");
    EXPECT_EQ(DataManager::PlayerName(), "");
    EXPECT_EQ(store().getString("PlayerName", "unset"), "");
}

TEST_F(MainMenuTest, MenuRestoresTheTimeScaleAMatchLeftStopped) {
    openMenu();
    engine.setTimeScale(0);
    reloadMenu();
    EXPECT_EQ(engine.timeScale(), 1);
}

}  // namespace
}  // namespace lodestone::test
