// The arena drawn for real (SDL offscreen driver, GL ES): the city, the magnets and the HUD are
// on screen ten seconds into a match. Pixels are probed at the HUD's panels, not compared whole.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "match/event_manager.h"
#include "match/player_controller.h"
#include "platform/app/window.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/store/preference_store.h"
#include "scenes/scenes.h"
#include "scenes/window_fixture.h"

namespace lodestone {
namespace {

TEST(ArenaWindow, TenSecondsInTheCityMagnetsAndHudAreDrawn) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    {
        ls::Engine engine(ls::EngineSettings{.headless = false, .seed = 4, .seeded = true});
        auto& window = engine.system<ls::WindowSystem>();
        ls::WindowSettings ws;
        ws.hidden = true;
        std::string error;
        if (!window.open(ws, &error)) GTEST_SKIP() << "no GL window here: " << error;
        registerScenes();
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        for (int i = 0; i < 99; ++i) engine.advanceFrame(0.1);
        window.requestCapture();
        engine.advanceFrame(0.1);
        auto frame = window.takeCapture();
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ(frame->width, 1280);
        ASSERT_EQ(frame->height, 720);
        auto dark = [&](int x, int y) {
            return frame->channel(x, y, 0) < 90 && frame->channel(x, y, 1) < 90 &&
                   frame->channel(x, y, 2) < 110;
        };
        // The leaderboard (top left), the timer (top centre) and the score panel (top right).
        EXPECT_TRUE(dark(300, 250)) << "leaderboard panel";
        EXPECT_TRUE(dark(560, 40)) << "timer panel";
        EXPECT_TRUE(dark(1100, 105)) << "score panel";
        // The timer's white digits sit in the middle of its panel.
        int bright = 0;
        for (int x = 580; x < 700; ++x)
            for (int y = 30; y < 66; ++y)
                bright += frame->channel(x, y, 0) > 200 && frame->channel(x, y, 1) > 200;
        EXPECT_GT(bright, 40) << "timer digits";
        // The city below is far from one flat colour.
        std::set<std::uint32_t> colours;
        for (int x = 0; x < 1280; x += 37)
            for (int y = 300; y < 720; y += 29) colours.insert(frame->rgba(x, y) & 0xf0f0f0f0u);
        EXPECT_GT(colours.size(), 12u);
    }
}

// Dragging right on the screen moves the player's magnet to the right on the screen.
TEST(ArenaWindow, DragRightMovesTheMagnetRightOnScreen) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    {
        ls::Engine engine(ls::EngineSettings{.headless = false, .seed = 4, .seeded = true});
        auto& window = engine.system<ls::WindowSystem>();
        ls::WindowSettings ws;
        ws.hidden = true;
        std::string error;
        if (!window.open(ws, &error)) GTEST_SKIP() << "no GL window here: " << error;
        registerScenes();
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        for (int i = 0; i < 10; ++i) engine.advanceFrame(1.0 / 30);
        PlayerController* player = PlayerController::instance.get();
        ASSERT_NE(player, nullptr);
        const ls::Vec3 start = player->transform().position();

        auto mouse = [](Uint32 type, int x, int y) {
            SDL_Event e{};
            e.type = type;
            if (type == SDL_MOUSEMOTION) {
                e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
            } else {
                e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
                e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            }
            SDL_PushEvent(&e);
        };
        mouse(SDL_MOUSEBUTTONDOWN, 640, 500);
        engine.advanceFrame(1.0 / 30);
        mouse(SDL_MOUSEMOTION, 740, 500);
        for (int i = 0; i < 15; ++i) engine.advanceFrame(1.0 / 30);
        mouse(SDL_MOUSEBUTTONUP, 740, 500);
        engine.advanceFrame(1.0 / 30);

        ls::Camera* cam = ls::Camera::main(engine);
        ASSERT_NE(cam, nullptr);
        const float moved =
            cam->worldToScreenPoint(player->transform().position()).x - cam->worldToScreenPoint(start).x;
        EXPECT_GT(moved, 20.0f) << "the magnet moved " << moved << " pixels across the screen";
    }
}

// Every screen shape, from a small desktop window to tall phones: the HUD keeps to its corners
// (the canvas scales by the shorter side, so panels keep their size), and the magnet is drawn in
// the middle.
TEST(ArenaWindow, EveryScreenShapeKeepsTheHudInItsCornersAndTheMagnetInTheMiddle) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const struct {
        int w, h;
    } sizes[] = {{640, 360}, {1280, 720}, {1560, 720}, {960, 720}, {720, 1280}, {720, 1560}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        {
            ls::Engine engine(ls::EngineSettings{.headless = false, .seed = 4, .seeded = true});
            auto& window = engine.system<ls::WindowSystem>();
            ls::WindowSettings ws;
            ws.hidden = true;
            ws.width = size.w;
            ws.height = size.h;
            std::string error;
            if (!window.open(ws, &error)) GTEST_SKIP() << "no GL window here: " << error;
            registerScenes();
            engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
            for (int i = 0; i < 15; ++i) engine.advanceFrame(0.1);
            window.requestCapture();
            engine.advanceFrame(0.1);
            auto frame = window.takeCapture();
            ASSERT_TRUE(frame.has_value());
            ASSERT_EQ(frame->width, size.w);
            ASSERT_EQ(frame->height, size.h);
            const float k = static_cast<float>(std::min(size.w, size.h)) / 720.0f;  // pixels per canvas unit
            const float cw = static_cast<float>(size.w) / k;                        // canvas width
            const bool portrait = size.h > size.w;
            auto dark = [&](float x, float y) {
                const int px = static_cast<int>(x * k), py = static_cast<int>(y * k);
                return frame->channel(px, py, 0) < 90 && frame->channel(px, py, 1) < 90 &&
                       frame->channel(px, py, 2) < 110;
            };
            EXPECT_TRUE(dark(300, 250)) << "leaderboard, top left";
            EXPECT_TRUE(dark(cw - 120, 100)) << "score panel, top right";
            EXPECT_TRUE(dark(cw - 52, 22)) << "pause button, in the corner";
            if (portrait)
                EXPECT_TRUE(dark(cw - 96 - 170, 214)) << "timer, under the score";
            else
                EXPECT_TRUE(dark(cw / 2 - 80, 24)) << "timer, top centre";
            // The magnet's blue field glows around the middle of the screen.
            int field = 0;
            for (int x = size.w / 2 - 40; x < size.w / 2 + 40; x += 2)
                for (int y = size.h / 2 - 40; y < size.h / 2 + 40; y += 2)
                    field += frame->channel(x, y, 2) > frame->channel(x, y, 0) + 25;
            EXPECT_GT(field, 40) << "the player's magnet in the middle";
        }
    }
}

}  // namespace
}  // namespace lodestone

namespace lodestone {
namespace {

// At the south wall, where the camera behind the magnet would hang far out past the city, it is
// pulled in toward the wall and the magnet stays in the view, above the bottom edge.
TEST(ArenaWindow, AtTheSouthWallTheCameraStaysNearTheCityAndTheMagnetInView) {
    {
        ls::Engine engine(ls::EngineSettings{.headless = false, .seed = 4, .seeded = true});
        std::string error;
        ls::WindowSystem* window = test::openHiddenWindow(engine, 1280, 720, &error);
        if (!window) GTEST_SKIP() << "no GL window here: " << error;
        registerScenes();
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        engine.advanceFrame(0.1);
        PlayerController* player = PlayerController::instance.get();
        ASSERT_NE(player, nullptr);
        player->transform().setPosition(ls::Vec3(0, 2.04f, -199));
        for (int i = 0; i < 5; ++i) engine.advanceFrame(0.1);
        window->requestCapture();
        engine.advanceFrame(0.1);
        auto frame = window->takeCapture();
        ASSERT_TRUE(frame.has_value());
        if (const char* dir = std::getenv("LODESTONE_LAYOUT_SHOTS"))
            ls::savePng(*frame, std::string(dir) + "/south wall.png", nullptr);
        ls::Camera* cam = ls::Camera::main(engine);
        ASSERT_NE(cam, nullptr);
        const ls::Vec3 magnet = player->transform().position();
        EXPECT_GT(cam->transform().position().z, magnet.z - 13) << "pulled in from the follow offset";
        const ls::Vec3 s = cam->worldToScreenPoint(magnet);
        EXPECT_GT(s.z, 0);
        EXPECT_GT(s.y, 0);
        EXPECT_LT(s.y, 720 - 100) << "the magnet is well above the bottom of the view";
    }
}

}  // namespace
}  // namespace lodestone
