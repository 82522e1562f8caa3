// A shown full-screen ad in a real (offscreen) window: it covers the screen, takes the clicks
// meant for the game, and its close button closes it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app/window.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/services/network_a.h"
#include "platform/services/service_hub.h"
#include "platform/ui/ui.h"

namespace ls::services {
namespace {

// Runs an engine with a hidden window, so a test can push real mouse events and read back the
// pixels a frame drew. Nothing moves by itself: queued events, due callbacks and drawing wait for
// the test to advance a frame, which drawFrame also does.
class AdWindowTest : public ::testing::Test {
protected:
    // SetUp asks for this when it opens the window, so a derived fixture changes the shape by
    // overriding it alone.
    virtual Vec2 windowSize() const { return {640, 360}; }
    void SetUp() override {
        // SDL reads this when its video starts, so it has to be set before the window opens; the 1
        // replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine = std::make_unique<Engine>(EngineSettings{.headless = false});
        serviceSettings().simulatedViewer = false;  // the player closes it
        // With no load delay, a single advanceFrame after LoadAd is enough for the ad to be
        // loaded.
        serviceSettings().loadSeconds = 0;
        window = &engine->system<WindowSystem>();
        WindowSettings ws;
        ws.hidden = true;
        ws.width = static_cast<int>(windowSize().x);
        ws.height = static_cast<int>(windowSize().y);
        std::string error;
        // A skip here also keeps the test body from running, so the tests can take an open window
        // for granted.
        if (!window->open(ws, &error)) GTEST_SKIP() << "no GL window here: " << error;
    }
    // The window pointer refers to a system the engine owns and must not be used after this.
    void TearDown() override { engine.reset(); }
    // The capture is requested first because it is filled by the frame that follows. A missing one
    // is reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the
    // caller then gets an empty image.
    FrameImage drawFrame() {
        window->requestCapture();
        engine->advanceFrame(1.0 / 60);
        auto f = window->takeCapture();
        EXPECT_TRUE(f.has_value());
        return f ? *f : FrameImage{};
    }
    // Only queues the event; the game sees it when a later frame reads the queue. SDL counts these
    // positions in window units while the tests pass drawable pixels, so the two sizes have to
    // agree.
    void press(Vec2 at, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(at.x);
        e.button.y = static_cast<int>(at.y);
        SDL_PushEvent(&e);
    }
    void click(Vec2 at) {
        press(at, true);
        press(at, false);
    }
    // Each colour channel may be off by at most 11, and alpha is not compared. Close shades
    // therefore pass for each other: 237, 242, 250 matches 235, 237, 245.
    static bool near(const FrameImage& f, Vec2 at, int r, int g, int b) {
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        return std::abs(f.channel(x, y, 0) - r) < 12 && std::abs(f.channel(x, y, 1) - g) < 12 &&
               std::abs(f.channel(x, y, 2) - b) < 12;
    }
    std::unique_ptr<Engine> engine;
    WindowSystem* window = nullptr;
};

TEST_F(AdWindowTest, AShownInterstitialCoversTheScreenAndItsCloseButtonClosesIt) {
    // A green game screen with a button over all of it, counting the clicks that reach the game.
    int gameClicks = 0;
    engine->buildScene([&](Engine& e) {
        e.createObject("Camera").addComponent<Camera>()->clearColor = Color(0, 1, 0);
        auto& canvas = e.createObject("Canvas");
        canvas.addComponent<Canvas>();
        auto& b = e.createObject("Everywhere", &canvas.transform());
        b.addComponent<RectTransform>()->place({0, 1}, {0, 0}, {4000, 4000});
        // The same green as the camera's clear colour, so blending it in leaves the background at
        // 0, 255, 0.
        b.addComponent<Image>()->setColor(Color(0, 1, 0, 0.01f));
        b.addComponent<Button>()->addListener([&] { ++gameClicks; });
    });
    const Vec2 size(static_cast<float>(window->drawableWidth()),
                    static_cast<float>(window->drawableHeight()));
    Vec2 closeMin, closeMax;
    AdPresenter::closeButtonRect(size, closeMin, closeMax);
    const Vec2 closeCentre = (closeMin + closeMax) * 0.5f;
    // Bottom left, as y grows downwards: (4, 356) in a 640 x 360 drawable.
    const Vec2 corner(4, size.y - 4);

    FrameImage before = drawFrame();
    ASSERT_TRUE(near(before, corner, 0, 255, 0)) << "the game draws first";

    auto ad = networka::InterstitialAd::create("unit");
    int closedEvents = 0;
    ad->OnAdClosed += [&](networka::InterstitialAd&, const EventArgs&) { ++closedEvents; };
    ad->LoadAd(networka::AdRequest::Builder().Build());
    engine->advanceFrame(1.0 / 60);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();

    FrameImage shown = drawFrame();
    EXPECT_TRUE(near(shown, corner, 13, 15, 25)) << "the ad's backdrop covers the game";
    EXPECT_TRUE(near(shown, size * 0.5f + Vec2(-200, 0), 235, 237, 245)) << "the test creative's card";
    EXPECT_TRUE(near(shown, closeMin + Vec2(3, 3), 217, 51, 51)) << "the close button";

    // A click elsewhere reaches neither the ad nor the game.
    click(size * 0.5f);
    for (int i = 0; i < 3; ++i) drawFrame();
    EXPECT_TRUE(engine->system<ServiceHub>().presenter().showing());
    EXPECT_EQ(gameClicks, 0);

    // The close button closes on release, not on press.
    press(closeCentre, true);
    for (int i = 0; i < 3; ++i) drawFrame();
    EXPECT_TRUE(engine->system<ServiceHub>().presenter().showing());
    press(closeCentre, false);
    for (int i = 0; i < 3; ++i) drawFrame();
    EXPECT_FALSE(engine->system<ServiceHub>().presenter().showing());
    EXPECT_EQ(closedEvents, 1);
    // Neither the press nor the release that closed the ad got through to the button lying under
    // it.
    EXPECT_EQ(gameClicks, 0);
    FrameImage after = drawFrame();
    EXPECT_TRUE(near(after, corner, 0, 255, 0)) << "the game is back";

    // And the game takes clicks again.
    click(size * 0.5f);
    for (int i = 0; i < 3; ++i) drawFrame();
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(AdWindowTest, ATopBannerIsDrawnAtTheTopAndABottomOneAtTheBottom) {
    engine->buildScene(
        [](Engine& e) { e.createObject("Camera").addComponent<Camera>()->clearColor = Color(0, 1, 0); });
    const Vec2 size(static_cast<float>(window->drawableWidth()),
                    static_cast<float>(window->drawableHeight()));
    const Vec2 top(size.x * 0.5f, 4), bottom(size.x * 0.5f, size.y - 4);
    for (auto position : {networka::AdPosition::Top, networka::AdPosition::Bottom}) {
        SCOPED_TRACE(static_cast<int>(position));
        auto banner = networka::BannerView::create("unit", networka::AdSize::SmartBanner, position);
        banner->LoadAd(networka::AdRequest::Builder().Build());
        engine->advanceFrame(1.0 / 60);
        // Show was never called: the banner appears by itself once its load fills.
        ASSERT_TRUE(banner->visible());
        FrameImage f = drawFrame();
        const bool atTop = position == networka::AdPosition::Top;
        // Comparing with atTop checks both edges in each pass: the strip must be at its own edge
        // and missing from the other.
        EXPECT_EQ(near(f, top, 237, 242, 250), atTop) << "the banner's strip at the top";
        EXPECT_EQ(near(f, bottom, 237, 242, 250), !atTop) << "the banner's strip at the bottom";
        EXPECT_TRUE(near(f, size * 0.5f, 0, 255, 0)) << "the game between";
        // Hidden before the next pass, so the first banner cannot be mistaken for the second.
        banner->Hide();
        f = drawFrame();
        EXPECT_TRUE(near(f, atTop ? top : bottom, 0, 255, 0)) << "a hidden banner is not drawn";
    }
}

// A phone held upright: a banner is sized by the screen's width then, and its label stays on it.
class PortraitAdWindowTest : public AdWindowTest {
protected:
    Vec2 windowSize() const override { return {360, 640}; }
};

// Reads the label from the pixels: whatever differs from the strip's background colour counts as
// ink. Ink must be absent near both side edges yet present somewhere in the strip.
TEST_F(PortraitAdWindowTest, ABannersLabelStaysInsideItsStrip) {
    engine->buildScene(
        [](Engine& e) { e.createObject("Camera").addComponent<Camera>()->clearColor = Color(0, 1, 0); });
    auto banner =
        networka::BannerView::create("unit", networka::AdSize::SmartBanner, networka::AdPosition::Top);
    banner->LoadAd(networka::AdRequest::Builder().Build());
    engine->advanceFrame(1.0 / 60);
    ASSERT_TRUE(banner->visible());
    const FrameImage f = drawFrame();
    const Vec2 size(static_cast<float>(window->drawableWidth()),
                    static_cast<float>(window->drawableHeight()));
    Vec2 min, max;
    AdBanner strip;
    // Zero width means the full screen width, as for the smart banner above, so this rectangle
    // should match the one drawn. With 1 pixel per dp at a shorter side of 400, a side of 360
    // makes 50 dp about 45 pixels.
    strip.sizeDp = Vec2(0, 50);
    strip.anchor = BannerAnchor::Top;
    AdPresenter::bannerRect(strip, size, min, max);
    int ink = 0;
    for (int y = static_cast<int>(min.y) + 4; y < static_cast<int>(max.y) - 1; ++y) {
        // Two columns at each side, 1, 2, 357 and 358 when the drawable is 360 wide; the outermost
        // ones are left out.
        for (int x : {1, 2, static_cast<int>(size.x) - 3, static_cast<int>(size.x) - 2})
            EXPECT_TRUE(near(f, Vec2(static_cast<float>(x), static_cast<float>(y)), 237, 242, 250))
                << "the label reaches the strip's edge at " << x << ", " << y;
        for (int x = 0; x < static_cast<int>(size.x); ++x)
            if (!near(f, Vec2(static_cast<float>(x), static_cast<float>(y)), 237, 242, 250)) ++ink;
    }
    // Without this, a strip with no label at all would pass the edge checks.
    EXPECT_GT(ink, 100) << "the label is drawn";
}

}  // namespace
}  // namespace ls::services
