/*
 * Drives the character panel of the menu with clicks and finger moves, then reads the panel, the
 * preference store and the player's material. Opening the panel lays the models in a row, and
 * stepping moves the camera along it; choosing stores an index and dresses the shared player
 * material. Unlock rules are tried on bare objects without the panel. The store and the day
 * counter outlive a single case, so the loop over the rules resets them each time.
 */
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text.h"

namespace lodestone::test {
namespace {

struct CharacterSelectionTest : MenuFixture {
    // Opens the menu when there is none yet, so it serves both a first opening and a reopening.
    // The click is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value, so a failed click does not stop the caller.
    CharacterSelection* openSelection() {
        if (!menu()) openMenu();
        EXPECT_TRUE(click("SkinsButton"));
        engine.advanceFrame();
        return selection();
    }
    float cameraX() { return selection()->CameraTransform->transform().position().x; }
    // Reads the parent of the message text, since that object is what is switched on and off for a
    // locked character.
    bool lockShown() { return selection()->popUptext->transform().parent()->gameObject()->activeSelf(); }
};

TEST_F(CharacterSelectionTest, OpeningLaysTheModelsOutAndClosingBringsThePlayerModelBack) {
    CharacterSelection* cs = openSelection();
    ASSERT_NE(cs, nullptr);
    ASSERT_GE(cs->players.size(), 6u);
    EXPECT_FALSE(menu()->MainMenu->activeSelf());
    EXPECT_EQ(store().getInt("IS_CHAR_OWNED0"), 1);
    EXPECT_FALSE(cs->playerObject->activeSelf());
    ASSERT_EQ(cs->playerList.size(), cs->players.size());
    run(0.3);
    for (std::size_t i = 0; i < cs->playerList.size(); ++i) {
        SCOPED_TRACE(i);
        ls::GameObject* model = cs->playerList[i].get();
        EXPECT_TRUE(model->activeInHierarchy());
        EXPECT_TRUE(model->transform().isChildOf(&cs->transform()));  // vanishes with the panel
        const ls::Vec3 p = model->transform().position();
        // Five apart along x: character 3 stands at 15, and the camera shows a character by taking
        // the same x.
        EXPECT_FLOAT_EQ(p.x, 5.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(p.y, 0.3f);
        EXPECT_FLOAT_EQ(p.z, -20);
        EXPECT_FLOAT_EQ(model->transform().localScale().x, i == 0 ? 3 : 2);
        auto* r = model->getComponent<ls::MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sharedMaterial()->mainTexture, assets::characterTexture(static_cast<int>(i)));
    }
    EXPECT_FLOAT_EQ(cameraX(), 0);

    ASSERT_TRUE(click("SelectionBackButton"));
    EXPECT_TRUE(menu()->MainMenu->activeSelf());
    EXPECT_FALSE(cs->gameObject()->activeSelf());
    EXPECT_TRUE(cs->playerObject->activeInHierarchy());
    EXPECT_FALSE(cs->playerList[0]->activeInHierarchy());
}

// Offsets are fractions, so half a percent is 0.005. The third move passes it with y = 0.006 while
// x is only 0.003: long enough to end the swipe, too upright to step.
TEST_F(CharacterSelectionTest, SwipeActsPastHalfAPercentOfTheWidthAndOnlyWhenMostlySideways) {
    const struct {
        ls::Vec2 d;
        int player;
        bool stillSwiping;
    } cases[] = {
        {{-0.004f, 0.001f}, 0, true},   // too short: keeps waiting
        {{-0.006f, 0.001f}, 1, false},  // leftwards: the next character
        {{0.003f, 0.006f}, 0, false},   // vertical: nothing, but the swipe is over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.y);
        // Starts each case from a fresh menu: the second leaves character 1 showing, and the third
        // expects 0.
        if (menu()) reloadMenu();
        CharacterSelection* cs = openSelection();
        fingerDown();
        EXPECT_TRUE(cs->m_IsSwiping);
        fingerTo(c.d);
        EXPECT_EQ(cs->currentPlayer, c.player);
        EXPECT_EQ(cs->m_IsSwiping, c.stillSwiping);
        fingerUp();
        EXPECT_FALSE(cs->m_IsSwiping);
        EXPECT_EQ(cs->currentPlayer, c.player);
    }
}

TEST_F(CharacterSelectionTest, OneTouchStepsOnceAndTheCarouselStopsAtBothEnds) {
    CharacterSelection* cs = openSelection();
    const int last = static_cast<int>(cs->players.size()) - 1;

    swipe({0.05f, 0});  // rightwards at the first character
    EXPECT_EQ(cs->currentPlayer, 0);

    fingerDown();
    fingerTo({-0.02f, 0});
    // Far past the limit again, but the first move already ended this swipe, so no second step
    // follows until the finger is lifted and put down.
    fingerTo({-0.2f, 0});  // the same finger travelling on
    fingerUp();
    EXPECT_EQ(cs->currentPlayer, 1);
    run(0.3);
    EXPECT_FLOAT_EQ(cameraX(), 5);

    // From character 1, last - 1 swipes reach the end, so four of these go beyond it.
    for (int i = 0; i < last + 3; ++i) swipe({-0.05f, 0});
    run(0.3);
    EXPECT_EQ(cs->currentPlayer, last);
    EXPECT_FLOAT_EQ(cameraX(), 5.0f * static_cast<float>(last));
    EXPECT_FLOAT_EQ(cs->playerList[static_cast<std::size_t>(last)]->transform().localScale().x, 3);

    // One swipe back leaves the end at once: the four extra ones were not counted up.
    swipe({0.05f, 0});
    run(0.3);
    EXPECT_EQ(cs->currentPlayer, last - 1);
    EXPECT_FLOAT_EQ(cameraX(), 5.0f * static_cast<float>(last - 1));
}

TEST_F(CharacterSelectionTest, UnlockRulesHoldFromTheirThresholdsAndNeverRevert) {
    const struct {
        const char* what;
        HowToUnlock rule;
        int threshold;
        const char* key;  // null: the play-time counter's day count
        int value;
        bool available;
    } cases[] = {
        {"points below", HowToUnlock::PointsBase, 500, "MaxPoints", 499, false},
        {"points at", HowToUnlock::PointsBase, 500, "MaxPoints", 500, true},
        {"kills below", HowToUnlock::KillBase, 5, "MaxKill", 4, false},
        {"kills at", HowToUnlock::KillBase, 5, "MaxKill", 5, true},
        {"no first place", HowToUnlock::PositionBase, 1, "FirstInClassicMode", 0, false},
        {"first place", HowToUnlock::PositionBase, 1, "FirstInClassicMode", 1, true},
        {"no play time counted", HowToUnlock::TimeBase, 1, nullptr, 0, false},
        {"first day counted", HowToUnlock::TimeBase, 1, nullptr, 1, true},
        {"rank has no check", HowToUnlock::RankBase, 1, "Rank", 99, false},
        {"free but not given", HowToUnlock::Free, 0, "MaxPoints", 9999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store().deleteAll();
        if (c.key)
            store().setInt(c.key, c.value);
        else
            TimedRewards::Days() = c.value;
        ls::GameObject& model = engine.createObject(c.what);
        // Inactive while the rule and thresholds are filled in, because activation applies the
        // rule and would otherwise do so with values not yet set.
        model.setActive(false);
        auto* buy = model.addComponent<CharacterBuyScript>();
        buy->howToUnlock = c.rule;
        // The same number goes into each threshold, so the result depends on the value the case's
        // own rule reads, such as 499 against 500.
        buy->PointsToUnlock = buy->KillsToUnlock = buy->TimeToUnlock = buy->RankToUnlock = c.threshold;
        model.setActive(true);  // becoming active applies the rule
        EXPECT_EQ(buy->isAvailable, c.available);

        // Values falling back never take a character away.
        store().deleteAll();
        TimedRewards::Days() = 0;
        // Applies the rule again with the store empty and the day count 0: a character unlocked at
        // 500 points stays so, a locked one stays locked.
        buy->UnlockCharacter();
        EXPECT_EQ(buy->isAvailable, c.available);
    }
}

TEST_F(CharacterSelectionTest, ChoosingTicksAndDressesThePlayerAndLockedOnesShowTheirMessage) {
    CharacterSelection* cs = openSelection();
    ASSERT_TRUE(cs->players[1]->isAvailable);
    ASSERT_FALSE(cs->players[3]->isAvailable);  // best points 0: a points rule holds it back

    EXPECT_TRUE(cs->tickImage->activeSelf());  // character 0 is the default choice
    ASSERT_TRUE(click("NextCharacterButton"));
    EXPECT_FALSE(cs->tickImage->activeSelf());
    EXPECT_TRUE(cs->playButton->activeSelf());
    EXPECT_FALSE(lockShown());

    ASSERT_TRUE(click("SelectCharacterButton"));
    EXPECT_EQ(DataManager::SelectedCharacter(), 1);
    EXPECT_TRUE(cs->tickImage->activeSelf());
    EXPECT_EQ(assets::playerMaterial()->mainTexture, assets::characterTexture(1));

    ASSERT_TRUE(click("PrevCharacterButton"));
    EXPECT_FALSE(cs->tickImage->activeSelf());  // available, but not the chosen one
    EXPECT_TRUE(cs->playButton->activeSelf());

    for (int i = 0; i < 3; ++i) ASSERT_TRUE(click("NextCharacterButton"));
    ASSERT_EQ(cs->currentPlayer, 3);
    EXPECT_FALSE(cs->playButton->activeSelf());
    EXPECT_FALSE(cs->tickImage->activeSelf());
    EXPECT_TRUE(lockShown());
    EXPECT_EQ(cs->popUptext->text(), cs->players[3]->messageToDisplay);
    // Without this, two empty strings would pass the comparison above.
    EXPECT_FALSE(cs->popUptext->text().empty());
    EXPECT_EQ(assets::playerMaterial()->mainTexture, assets::characterTexture(1));  // viewing changes nothing

    // Reopening starts on the chosen character.
    ASSERT_TRUE(click("SelectionBackButton"));
    // The panel was hidden, not destroyed, so cs stays valid and the returned pointer can be
    // ignored.
    openSelection();
    run(0.1);
    EXPECT_EQ(cs->currentPlayer, 1);
    EXPECT_FLOAT_EQ(cameraX(), 5);
    EXPECT_TRUE(cs->tickImage->activeSelf());
}

// The game starting again (the fixture's material is back on the first skin) wears the stored
// choice from the menu's first frame, as the tick under it says.
TEST_F(CharacterSelectionTest, TheStoredChoiceIsWornWhenTheGameStartsAgain) {
    DataManager::SelectedCharacter(1);
    openMenu();
    // Checked before the panel is opened, so it is opening the menu that must dress the player.
    EXPECT_EQ(assets::playerMaterial()->mainTexture, assets::characterTexture(1));
    CharacterSelection* cs = openSelection();
    EXPECT_EQ(cs->currentPlayer, 1);
    EXPECT_TRUE(cs->tickImage->activeSelf());
}

}  // namespace
}  // namespace lodestone::test
