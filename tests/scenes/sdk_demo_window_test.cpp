// The test bench drawn for real (SDL offscreen driver, GL ES): its buttons are on screen, the
// reward buttons appear once a video has loaded, and a shown ad covers them all.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ads/stay_awake.h"
#include "ads/trumin_sdk.h"
#include "platform/app/window.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/service_hub.h"
#include "platform/store/preference_store.h"
#include "platform/ui/button.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

TEST(SdkDemoWindow, TheBenchsButtonsAreDrawnAndAShownAdCoversThem) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    {
        ls::Engine engine(ls::EngineSettings{.headless = false, .seed = 2, .seeded = true});
        auto& window = engine.system<ls::WindowSystem>();
        ls::WindowSettings ws;
        ws.hidden = true;
        std::string error;
        if (!window.open(ws, &error)) GTEST_SKIP() << "no GL window here: " << error;
        registerScenes();
        engine.buildScene(*ls::SceneRegistry::current().find(kSdkDemoScene));
        for (int i = 0; i < 20; ++i) engine.advanceFrame(0.1);  // the networks load

        auto capture = [&] {
            window.requestCapture();
            engine.advanceFrame(1.0 / 60);
            auto frame = window.takeCapture();
            EXPECT_TRUE(frame.has_value());
            return frame;
        };
        auto near = [](const auto& f, int x, int y, int r, int g, int b) {
            return std::abs(f->channel(x, y, 0) - r) < 40 && std::abs(f->channel(x, y, 1) - g) < 40 &&
                   std::abs(f->channel(x, y, 2) - b) < 40;
        };
        auto before = capture();
        ASSERT_TRUE(before);
        ASSERT_EQ(before->width, 1280);
        // Blue sequence button (left card), gold reward button (middle), teal house-ad button
        // (right) and the grey scene buttons, probed clear of their captions.
        EXPECT_TRUE(near(before, 70, 238, 56, 128, 235)) << "show sequence button";
        EXPECT_TRUE(near(before, 640, 345, 255, 209, 64)) << "reward button";
        EXPECT_TRUE(near(before, 900, 238, 31, 158, 158)) << "house ad button";
        EXPECT_TRUE(near(before, 310, 640, 92, 102, 128)) << "scene buttons";

        ls::Button* show = nullptr;
        for (auto* b : engine.findObjectsOfType<ls::Button>())
            if (b->name() == "ShowSequenceButton") show = b;
        ASSERT_NE(show, nullptr);
        ASSERT_TRUE(show->click());
        auto covered = capture();
        ASSERT_TRUE(covered);
        EXPECT_TRUE(engine.system<ls::services::ServiceHub>().presenter().showing());
        EXPECT_FALSE(near(covered, 70, 238, 56, 128, 235));
        EXPECT_FALSE(near(covered, 640, 345, 255, 209, 64));
        EXPECT_FALSE(near(covered, 900, 238, 31, 158, 158));
        EXPECT_FALSE(near(covered, 310, 640, 92, 102, 128));
    }
}

}  // namespace
}  // namespace lodestone
