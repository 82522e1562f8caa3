/*
 * Plays the real arena scene without a window and checks the feedback shown for scoring: the combo
 * text, the sparks and the camera shake. The test changes the player's points and kills directly,
 * advances frames, and then looks at what the scene's own components did. Each effect must both
 * appear and end by itself.
 */
#include "presentation/arena_juice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/camera_script.h"
#include "match/event_manager.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/core/engine.h"
#include "platform/store/preference_store.h"
#include "platform/ui/text.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

// A headless arena on a fresh profile (a new engine starts with an empty one in memory).
class JuiceTest : public testing::Test {
protected:
    void TearDown() override { engine_.reset(); }
    // Scenes must be registered before the lookup, whose result is used unchecked. The fixed seed
    // keeps runs repeatable.
    void start(int scene) {
        engine_ =
            std::make_unique<ls::Engine>(ls::EngineSettings{.headless = true, .seed = 2, .seeded = true});
        registerScenes();
        engine_->buildScene(*ls::SceneRegistry::current().find(scene));
        engine_->advanceFrame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->advanceFrame();
    }
    ls::Text* text(const std::string& name) {
        // The search has to include inactive objects, because the combo text is looked up again
        // after it has been hidden.
        for (auto* t : engine_->findObjectsOfType<ls::Text>(true))
            if (t->name() == name) return t;
        return nullptr;
    }
    std::unique_ptr<ls::Engine> engine_;
};

TEST_F(JuiceTest, QuickPickupsCountAComboSparksFlyAndACaptureShakesTheCameraBriefly) {
    start(kArenaScene);
    auto* player = PlayerController::instance.get();
    auto* combo = engine_->findObjectOfType<ComboCounter>();
    auto* sparks = engine_->findObjectOfType<PickupSparks>();
    ASSERT_TRUE(combo && sparks);
    auto flying = [&] {
        int n = 0;
        for (auto& s : sparks->sparks) n += s->activeSelf();
        return n;
    };
    for (int i = 0; i < 3; ++i) {
        player->UpdatePoints(3);
        frames(20);  // a third of a second apart
    }
    EXPECT_EQ(text("ComboText")->text(), "COMBO x3");
    EXPECT_TRUE(text("ComboText")->gameObject()->activeSelf());
    EXPECT_GT(flying(), 0);
    // At 60 frames a second this is a second and a half, against the third of a second between the
    // pickups above.
    frames(90);
    EXPECT_FALSE(text("ComboText")->gameObject()->activeSelf()) << "the combo ends with a pause";
    EXPECT_EQ(flying(), 0) << "every spark has fallen";
    player->UpdatePoints(3);
    frames(2);
    // The count starts over at 1; a combo that was merely hidden would now stand at 4.
    EXPECT_EQ(combo->combo(), 1);

    // A capture: for a moment the camera is off its follow point, then back on it.
    auto* cam = engine_->findObjectOfType<CameraScript>();
    ASSERT_NE(cam, nullptr);
    auto offFollow = [&] {
        // Distance from the camera to its follow point, the player's position plus the offset:
        // near zero unless the camera is shaken.
        return glm::length(cam->transform().position() - (player->transform().position() + cam->offset));
    };
    EXPECT_LT(offFollow(), 1e-4f);
    // Raising the kill count is all the test does to signal a capture; the shake must start within
    // two frames and be over 30 frames later.
    player->kills += 1;
    frames(2);
    EXPECT_GT(offFollow(), 1e-3f);
    frames(30);
    EXPECT_LT(offFollow(), 1e-4f);
}

}  // namespace
}  // namespace lodestone
