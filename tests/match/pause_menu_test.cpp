/*
 * Sends Escape through the input layer and checks the menu's open flag, its panel and the engine's
 * clock together. Pausing for lost focus must lead to the same open menu, and an ended match must
 * keep the menu shut.
 */
#include "match/pause_menu.h"

#include "match/match_fixture.h"
#include "platform/input/input.h"

namespace lodestone {
namespace {

struct PauseMenuTest : test::MatchFixture {
    // Holds the key down for exactly one frame and then releases it, so that a second call counts
    // as a new press and not as a held key.
    void press(ls::Key key) {
        ls::Input::beginFrame();
        ls::Input::injectKey(key, true);
        frames(1);
        ls::Input::injectKey(key, false);
        ls::Input::beginFrame();
    }
};

TEST_F(PauseMenuTest, PauseStopsTimeAndResumes) {
    buildMatch(0);
    addPlayer(0);
    auto& holder = engine.createObject("Pause");
    auto* pause = holder.addComponent<PauseMenu>();
    auto& panel = engine.createObject("PausePanel");
    panel.setActive(false);
    pause->panel = &panel;
    frames(2);
    const double before = engine.time();
    press(ls::Key::Escape);
    EXPECT_TRUE(pause->isOpen());
    EXPECT_TRUE(panel.activeSelf());
    frames(30);
    // The frame that handled the press still moved the clock by 1/60 s; the 30 after it add
    // nothing.
    EXPECT_NEAR(engine.time(), before + 1.0 / 60, 1e-6) << "time stands still while the panel is open";
    press(ls::Key::Escape);
    EXPECT_FALSE(pause->isOpen());
    EXPECT_FALSE(panel.activeSelf());
    frames(1);
    // Time was held at one frame past `before`, so a second running frame brings it to 2/60, above
    // the 1.5/60 limit.
    EXPECT_GT(engine.time(), before + 1.5 / 60);

    engine.setPaused(true);  // the window lost focus
    frames(1);
    engine.setPaused(false);
    frames(1);
    EXPECT_TRUE(pause->isOpen()) << "focus loss shows the same panel, and it stays until resumed";
}

TEST_F(PauseMenuTest, PauseIsShutOnceTheMatchHasEnded) {
    buildMatch(0);
    addPlayer(0);
    auto* pause = engine.createObject("Pause").addComponent<PauseMenu>();
    frames(1);
    gui->NotifyMatchEnded(MatchOutcome::TimeUp, 20);
    engine.setTimeScale(0);
    press(ls::Key::Escape);
    EXPECT_FALSE(pause->isOpen());
    EXPECT_EQ(engine.timeScale(), 0) << "opening nothing, it cannot restart an ended match's time";
}

}  // namespace
}  // namespace lodestone
