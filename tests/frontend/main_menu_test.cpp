/*
 * Checks the main menu against the stored profile: rank promotion and label, game mode, player
 * name, time scale, and the look of locked skins and cards. A typical test writes values through
 * DataManager, opens or reloads the menu, lets frames pass for its animations and compares the
 * widgets with what is stored. Promotion and the time scale are dealt with as the menu comes up,
 * so seeing them happen again takes a reload.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/core/log.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "scenes/screen_kit.h"

namespace lodestone::test {
namespace {

using MainMenuTest = MenuFixture;

// Horizontal place of the promotion notice: -1000 is its parking place off screen, 0 is on show,
// and 1000 is where it ends after sliding out.
float popUpX(MainMenuScript* m) {
    return m->PopUp->getComponent<ls::RectTransform>()->anchoredPosition().x;
}

TEST_F(MainMenuTest, FirstStartShowsBeginnerAtZeroOfFiftyWithClassicTicked) {
    ls::LogCapture log;
    MainMenuScript* m = openMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(DataManager::instance);
    // Long enough for the points label to finish counting, so the checks below read resting
    // values.
    run(2.1);
    EXPECT_EQ(DataManager::Rank(), 0);
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(m->RankText->text(), "Beginner");
    EXPECT_EQ(m->RankPointsText->text(), "0/50");
    EXPECT_EQ(m->RankSlider->maxValue(), 50);
    EXPECT_EQ(m->RankSlider->value(), 0);
    // The ticks are indexed by the stored mode value, and classic is 0.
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
    // 170 points against a need of 50 leave 120 after one promotion. That also covers the next
    // need of 100, but a single visit promotes only once.
    DataManager::RankPoints(170);
    // Capturing starts before the menu opens, because the promotion is logged while the menu comes
    // up.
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
    // The pointer is taken afresh because the reload replaces the menu. This visit spends 100 of
    // the 120 points, which leaves 20 towards a need of 150.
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

TEST_F(MainMenuTest, ExactlyTheNeededPointsPromoteAndOneShortDoesNot) {
    struct Case {
        int points;
        int rank, left, needed;
    };
    // 49 of 50 changes nothing. 50 of 50 promotes, leaves 0 and raises the need to 100.
    const Case cases[] = {{49, 0, 49, 50}, {50, 1, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // All three values are set for each case, so the result of one case cannot carry over into
        // the next.
        DataManager::Rank(0);
        DataManager::MaxRankpoints(50);
        DataManager::RankPoints(c.points);
        reloadMenu();
        EXPECT_EQ(DataManager::Rank(), c.rank);
        EXPECT_EQ(DataManager::RankPoints(), c.left);
        EXPECT_EQ(DataManager::MaxRankpoints(), c.needed);
    }
}

TEST_F(MainMenuTest, StoredRankShowsItsLadderNameAndAboveTheLadderTheSceneText) {
    // The ranks sit next to changes of label: 2 and 3 fall on either side of one, as do 9 and 10,
    // while 15 is the last rank with a name and 16 the first without.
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
        // Above 15 rankName gives an empty string, and the label shows the text the scene was
        // built with.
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
        // Starts from the other mode, so the click has to change the stored value for the checks
        // to pass.
        DataManager::GameMode(c.mode == kStoredTimed ? kStoredSurvival : kStoredTimed);
        // The first case has no menu yet and opens one; the second reloads it, so its ticks start
        // from the mode just stored.
        MainMenuScript* m = menu() ? reloadMenu() : openMenu();
        ls::GameObject* panel = m->GameMode.get();
        ASSERT_TRUE(click("ModeButton"));
        EXPECT_FALSE(m->MainMenu->activeSelf());
        EXPECT_TRUE(panel->activeInHierarchy());
        EXPECT_FLOAT_EQ(panel->transform().localScale().y, 0);  // grows open from nothing
        run(0.3);
        EXPECT_FLOAT_EQ(panel->transform().localScale().y, 1);
        // Measured while the panel is fully open. After the collapse the button has no height, so
        // the same screen point is kept to probe the closed panel.
        const ls::Vec2 classicCentre =
            engine.find("ClassicButton")->getComponent<ls::RectTransform>()->screenRect().center();
        ASSERT_NE(engine.system<ls::UiSystem>().raycast(classicCentre), nullptr);
        EXPECT_TRUE(
            engine.system<ls::UiSystem>().raycast(classicCentre)->transform().isChildOf(&panel->transform()));

        ASSERT_TRUE(click(c.button));
        EXPECT_EQ(DataManager::GameMode(), c.mode);
        EXPECT_TRUE(m->ticks[c.mode]->activeSelf());
        // 1 - mode picks the other tick, which works because the two stored modes are 0 and 1.
        EXPECT_FALSE(m->ticks[1 - c.mode]->activeSelf());

        ASSERT_TRUE(click("ModeBackButton"));
        EXPECT_TRUE(m->MainMenu->activeSelf());
        run(0.3);
        // Closed by collapsing: still active, zero height, so it no longer takes presses.
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_FLOAT_EQ(panel->transform().localScale().y, 0);
        ls::UiElement* hit = engine.system<ls::UiSystem>().raycast(classicCentre);
        // Either nothing lies under the point, or what does lies outside the panel.
        EXPECT_TRUE(!hit || !hit->transform().isChildOf(&panel->transform()));
    }
}

TEST_F(MainMenuTest, NameIsShownFromTheProfileAndStoredOnEveryEditEmptyIncluded) {
    DataManager::PlayerName("Zed");
    MainMenuScript* m = openMenu();
    ls::InputField* field = m->nameField.get();
    EXPECT_EQ(field->text(), "Zed");

    // Setting the text from code counts as an edit and is stored at once, without focus or
    // confirmation.
    field->setText("Ann");
    EXPECT_EQ(DataManager::PlayerName(), "Ann");
    auto& ui = engine.system<ls::UiSystem>();
    ui.setFocus(field);
    ui.typeText("B");
    EXPECT_EQ(DataManager::PlayerName(), "B") << "focus selects the name, so typing replaces it";
    ui.typeText("o");
    EXPECT_EQ(DataManager::PlayerName(), "Bo");
    ui.pressBackspace();
    EXPECT_EQ(DataManager::PlayerName(), "B");
    field->setText("");
    EXPECT_EQ(DataManager::PlayerName(), "");
    // The fallback "unset" tells a stored empty name from a missing key.
    EXPECT_EQ(store().getString("PlayerName", "unset"), "");
}

TEST_F(MainMenuTest, MenuRestoresTheTimeScaleAMatchLeftStopped) {
    openMenu();
    // Frames still advance at scale zero, so the reload completes and the new menu can put the
    // scale back to 1.
    engine.setTimeScale(0);
    reloadMenu();
    EXPECT_EQ(engine.timeScale(), 1);
}

// Display details of the menu: a locked character is dimmed with a padlock, a portrait screen
// stacks the cards, and the mode button names the mode.
TEST_F(MainMenuTest, LockedSkinsAreDimmedAndPortraitStacksTheCards) {
    openMenu();
    int locked = 0, open = 0;
    for (auto* look : engine.findObjectsOfType<screen::LockedLook>(true)) {
        // Called directly, so the look matches the lock state now without waiting for a frame.
        look->update();
        const bool isLocked = !look->character->isAvailable;
        EXPECT_EQ(look->padlock->activeSelf(), isLocked);
        EXPECT_EQ(look->skin->color == ls::Color::white(), !isLocked);
        (isLocked ? locked : open) += 1;
    }
    // Both kinds must occur, or the loop above could pass without having checked one of the two
    // looks.
    EXPECT_GT(locked, 0);
    EXPECT_GT(open, 0);

    auto* name = engine.find("NameCard")->getComponent<ls::RectTransform>();
    auto* rank = engine.find("RankCard")->getComponent<ls::RectTransform>();
    auto& ui = engine.system<ls::UiSystem>();
    // The override takes effect in the next frame, so the rectangles are read after one. Half of
    // the 720 width gives the expected centre of 360.
    ui.setScreenSizeOverride(ls::Vec2(720, 1280));
    engine.advanceFrame();
    const ls::Rect a = name->canvasRect(), b = rank->canvasRect();
    // True when the two cards do not overlap vertically, whichever of them is on top.
    EXPECT_TRUE(a.max.y <= b.min.y || b.max.y <= a.min.y) << "portrait stacks them";
    EXPECT_NEAR(name->canvasRect().center().x, 360, 1) << "centred";
    ui.setScreenSizeOverride(ls::Vec2(1280, 720));
    engine.advanceFrame();
    // The middle of the 1280 wide screen is 640, so a centre below 400 is clearly on the left.
    EXPECT_LT(name->canvasRect().center().x, 400) << "landscape puts the name on the left";

    EXPECT_EQ(
        engine.find("ModeButton")->transform().find("Label")->gameObject()->getComponent<ls::Text>()->text(),
        "MODE\nCLASSIC");
}

}  // namespace
}  // namespace lodestone::test
