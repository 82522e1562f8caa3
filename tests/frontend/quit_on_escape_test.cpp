/*
 * Checks what Escape does in the menu: it opens or closes the quit question, or leaves the skins
 * screen when that is showing. The engine is asked to quit only once the quit button is pressed.
 * The steps form one walk through the screens, and each press depends on where the one before it
 * left the menu.
 */
#include "frontend/quit_on_escape.h"

#include <gtest/gtest.h>

#include "frontend/main_menu_script.h"
#include "menu_fixture.h"

namespace lodestone::test {
namespace {

struct EscapeTest : MenuFixture {
    // A full key press takes two frames, down in the first and up in the second, so the next call
    // counts as a new press and not as a held key.
    void escape() {
        ls::Input::beginFrame();
        ls::Input::injectKey(ls::Key::Escape, true);
        engine.advanceFrame();
        ls::Input::injectKey(ls::Key::Escape, false);
        ls::Input::beginFrame();
        engine.advanceFrame();
    }
    // An object that cannot be found counts as not shown.
    bool shown(const char* name) {
        ls::GameObject* o = engine.find(name);
        return o && o->activeInHierarchy();
    }
};

TEST_F(EscapeTest, MainMenuAsksBeforeQuittingAndSkinsGoBack) {
    MainMenuScript* m = openMenu();
    ASSERT_NE(m, nullptr);
    escape();
    EXPECT_TRUE(shown("QuitConfirm"));
    EXPECT_FALSE(engine.quitRequested()) << "the first Escape only asks";
    escape();
    EXPECT_FALSE(shown("QuitConfirm")) << "a second Escape stays";
    EXPECT_FALSE(engine.quitRequested());

    ASSERT_TRUE(click("SkinsButton"));
    engine.advanceFrame();
    EXPECT_TRUE(m->CharacterSelection->activeSelf());
    escape();
    EXPECT_FALSE(m->CharacterSelection->activeSelf());
    EXPECT_TRUE(m->MainMenu->activeSelf());
    EXPECT_FALSE(shown("QuitConfirm")) << "leaving the skins screen does not ask to quit";

    // Back on the main menu, Escape asks again, which brings up the button clicked next.
    escape();
    ASSERT_TRUE(click("QuitButton"));
    EXPECT_TRUE(engine.quitRequested());
}

}  // namespace
}  // namespace lodestone::test
