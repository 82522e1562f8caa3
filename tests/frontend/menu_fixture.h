#pragma once
// The real menu scene on an in-memory profile, with a stand-in arena at build index 1, and the
// helpers a player would use: press a button by name, swipe across the screen, wait.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/character_selection.h"
#include "frontend/loading_script.h"
#include "frontend/main_menu_script.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/store/preference_store.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/timed_rewards.h"
#include "scenes/assets.h"
#include "scenes/scenes.h"

namespace lodestone::test {

struct MenuFixture : testing::Test {
    ls::SceneRegistry registry;
    ls::Engine engine;

    void SetUp() override {
        registry.add({kMenuScene, "Menu", buildMenuScene});
        registry.add({kArenaScene, "Arena", [](ls::Engine& e) { e.createObject("ArenaMarker"); }});
        engine.setSceneRegistry(&registry);
    }
    ls::PreferenceStore& store() { return ls::PreferenceStore::current(); }

    // Builds the menu as the first scene and runs its first frame.
    MainMenuScript* openMenu() {
        engine.buildScene(*registry.find(kMenuScene));
        engine.advanceFrame();
        return menu();
    }
    // Comes back to the menu as a match's restart does.
    MainMenuScript* reloadMenu() {
        engine.loadScene(kMenuScene);
        engine.advanceFrame();
        engine.advanceFrame();
        return menu();
    }
    MainMenuScript* menu() { return engine.findObjectOfType<MainMenuScript>(); }
    CharacterSelection* selection() { return engine.findObjectOfType<CharacterSelection>(true); }

    // Presses the active button of that name; false if there is none or it refuses.
    bool click(const std::string& name) {
        ls::GameObject* o = engine.find(name);
        ls::Button* b = o ? o->getComponent<ls::Button>() : nullptr;
        return b && b->click();
    }
    void run(double seconds) {
        const int frames = static_cast<int>(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) engine.advanceFrame();
    }

    // One finger: down at the centre, then through each offset (fractions of the screen width),
    // one frame each, then up.
    static constexpr ls::Vec2 kSwipeStart{640, 360};
    ls::Vec2 finger{kSwipeStart};
    void touch(ls::Vec2 p, ls::TouchPhase phase) {
        finger = p;
        ls::Input::beginFrame();
        ls::Input::injectTouch(1, p, phase);
        engine.advanceFrame();
    }
    void fingerDown() { touch(kSwipeStart, ls::TouchPhase::Began); }
    void fingerTo(ls::Vec2 fraction) {
        touch(kSwipeStart + fraction * ls::screenSize().x, ls::TouchPhase::Moved);
    }
    void fingerUp() {
        touch(finger, ls::TouchPhase::Ended);
        ls::Input::beginFrame();
        engine.advanceFrame();
    }
    void swipe(ls::Vec2 fraction) {
        fingerDown();
        fingerTo(fraction);
        fingerUp();
    }
};

}  // namespace lodestone::test
