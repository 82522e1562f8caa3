/*
 * Drives a real windowed engine on SDL's offscreen driver and checks what comes out: pixels, draw
 * counts, pausing, input and screenshots. The fixture opens a hidden 320 by 240 window, and its
 * tests build a scene, push SDL events or request a capture, advance frames and then look at the
 * result. Scene, window and renderer all hang off one engine, so a frame is what carries events in
 * and pictures out. The last two tests leave the fixture and go through runWindowed, which manages
 * its window itself.
 */
#include "platform/app/window.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"

namespace ls {
namespace {

// Each channel here is 0, 1 or 0.2, which a capture shows as 0, 255 or 51, so a mix-up of two
// colours lies far outside the tolerance of expectColour.
const Color kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kSky(0.2f, 0.2f, 0.2f);

// A windowed engine with an offscreen GL window; skips when this machine cannot make a context.
class WindowTest : public ::testing::Test {
protected:
    // A skip raised here also keeps the test body from running, so the tests can take an open
    // window for granted. TearDown still runs after a skip and drops the engine.
    void SetUp() override {
        // SDL reads this variable when its video starts, so it must be set before the window is
        // opened.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine = std::make_unique<Engine>(EngineSettings{.headless = false});
        window = &engine->system<WindowSystem>();
        WindowSettings ws;
        ws.hidden = true;
        ws.width = 320;
        ws.height = 240;
        std::string error;
        if (!window->open(ws, &error)) GTEST_SKIP() << "no GL window here: " << error;
    }
    void TearDown() override { engine.reset(); }

    // A camera looking at an unlit box filling the middle of the screen.
    MeshRenderer* boxScene(Color colour) {
        // Filled in by the builder below, which runs before buildScene returns; the scene's object
        // keeps the component, and the caller only borrows the pointer.
        MeshRenderer* box = nullptr;
        engine->buildScene([&](Engine& e) {
            auto& cam = e.createObject("Camera");
            cam.transform().setPosition(Vec3(0, 0, -5));
            cam.addComponent<Camera>()->clearColor = kSky;
            auto mat = Material::create("Box", colour);
            // Without lights the captured pixel is the material's own colour, so tests can compare
            // it directly.
            mat->unlit = true;
            box = e.createObject("Box").addComponent<MeshRenderer>(Mesh::box(Vec3(2)), mat);
        });
        return box;
    }
    // The request has to come before the frame and the pick-up after it, because the picture is
    // taken while that frame is drawn. With no capture the test is marked failed and an empty
    // image returned, whose zero size then stops expectColour at its first check.
    FrameImage drawFrame() {
        window->requestCapture();
        engine->advanceFrame();
        auto f = window->takeCapture();
        EXPECT_TRUE(f.has_value());
        return f ? *f : FrameImage{};
    }
    // The fatal checks only leave this helper, not the calling test; they guard the pixel read
    // from going outside the image. They also need a function that returns void. Row 0 is the top
    // of the picture.
    static void expectColour(const FrameImage& f, int x, int y, Color c, const char* what) {
        ASSERT_LT(x, f.width);
        ASSERT_LT(y, f.height);
        for (int ch = 0; ch < 3; ++ch) {
            // Reads r, g and b as three floats in a row, scaled to bytes: a channel of 0.2 wants
            // 51, and 48 to 54 passes, which leaves room for rounding.
            const float want = (&c.r)[ch] * 255.0f;
            EXPECT_NEAR(f.channel(x, y, ch), want, 3) << what << " at " << x << "," << y << " channel " << ch;
        }
    }

    // The window system belongs to the engine, so the raw pointer below is good only until
    // TearDown resets this one.
    std::unique_ptr<Engine> engine;
    WindowSystem* window = nullptr;
};

TEST_F(WindowTest, FrameShowsBoxAndUiPanelAtKnownPixelsThenTheSwappedMaterial) {
    MeshRenderer* box = boxScene(kRed);
    registerUiSource(*engine, [](UiDrawList& l) {
        UiQuad panel;
        panel.min = Vec2(0, 0);
        panel.max = Vec2(40, 30);
        panel.color = kBlue;
        l.quads.push_back(panel);
        UiQuad half = panel;  // half-transparent white over the sky
        // The panel covers the last 40 by 40 pixels of a 320 by 240 screen, so the probe five
        // pixels in from the bottom right corner falls inside it.
        half.min = Vec2(280, 200);
        half.max = Vec2(320, 240);
        half.color = Color(1, 1, 1, 0.5f);
        l.quads.push_back(half);
    });
    EXPECT_EQ(screenSize(), Vec2(window->drawableWidth(), window->drawableHeight()));
    const int w = window->drawableWidth(), h = window->drawableHeight();

    FrameImage f = drawFrame();
    ASSERT_EQ(f.width, w);
    expectColour(f, w / 2, h / 2, kRed, "box");
    expectColour(f, 5, 5, kBlue, "UI panel over the scene (top left)");
    expectColour(f, 5, h - 5, kSky, "clear colour (bottom left)");
    // Half white over the sky: 0.5 * 1 + 0.5 * 0.2 = 0.6 in each channel, or 153 as a byte.
    expectColour(f, w - 5, h - 5, Color(0.6f, 0.6f, 0.6f), "blended UI");

    // Replaces the whole material on the live component, so the second capture shows whether the
    // renderer picks up the change without a rebuilt scene.
    box->setSharedMaterial(Material::create("Swapped", kGreen));
    box->sharedMaterial()->unlit = true;
    f = drawFrame();
    expectColour(f, w / 2, h / 2, kGreen, "box after the material swap");
    // The box and the UI cannot share a call, hence at least two.
    EXPECT_GE(engine->system<RenderSystem>().stats().drawCalls, 2);
}

TEST_F(WindowTest, LitFacesAreBrighterTowardTheSunAndTexturesShow) {
    engine->buildScene([&](Engine& e) {
        auto& cam = e.createObject("Camera");
        cam.transform().setPosition(Vec3(0, 0, -5));
        cam.addComponent<Camera>()->clearColor = kSky;
        auto& sun = e.createObject("Sun");
        sun.transform().setEulerAngles(Vec3(0, 0, 0));  // shines along +z, onto the camera-facing side
        sun.addComponent<Light>(LightType::Directional, Color::white(), 1);
        e.createObject("Dark").addComponent<Light>(LightType::Ambient, Color::white(), 0.1f);
        // A pure green texture under white light leaves nothing in the red channel, which is how
        // the test tells that the texture was multiplied in.
        auto mat = Material::create("Check", Color::white(), Texture::solid(Color(0, 1, 0)));
        auto& o = e.createObject("Box");
        o.transform().setPosition(Vec3(0, 0, 0));
        o.addComponent<MeshRenderer>(Mesh::box(Vec3(2)), mat);
    });
    FrameImage f = drawFrame();
    const int cx = f.width / 2, cy = f.height / 2;
    // The sun shines along +z, straight onto the camera-facing side (its normal is -z).
    EXPECT_GT(f.channel(cx, cy, 1), 200) << "face toward the sun should be bright";
    EXPECT_LT(f.channel(cx, cy, 0), 5) << "texture colour multiplies the light";

    // The lookup must yield the sun and not the ambient light made after it, as only the sun's
    // direction matters. Half a turn about y makes it shine along -z, so the face toward the
    // camera gets ambient light alone.
    engine->findObjectOfType<Light>()->gameObject()->transform().setEulerAngles(Vec3(0, 180, 0));
    f = drawFrame();
    // An ambient light of 0.1 on full green gives about 25 of 255, between the two bounds.
    EXPECT_LT(f.channel(cx, cy, 1), 60) << "side turned from the sun should be dark";
    EXPECT_GT(f.channel(cx, cy, 1), 10) << "ambient still reaches it";
}

// Facing +z, world +x is on the right; a picture on a box face or on the ground reads the right
// way round from whichever side it is seen.
TEST_F(WindowTest, WorldIsDrawnTheRightWayRound) {
    const Color kYellow(1, 1, 0);
    Camera* cam = nullptr;
    engine->buildScene([&](Engine& e) {
        auto& c = e.createObject("Camera");
        c.transform().setPosition(Vec3(0, 0, -5));
        cam = c.addComponent<Camera>();
        cam->clearColor = kSky;
        auto marker = Material::create("Marker", kRed);
        marker->unlit = true;
        auto& m = e.createObject("Marker");
        m.transform().setPosition(Vec3(1.5f, 2, 0));
        m.addComponent<MeshRenderer>(Mesh::box(Vec3(0.5f)), marker);
    });
    FrameImage f = drawFrame();
    // Projecting the marker's centre gives the pixel to probe, so this also ties
    // worldToScreenPoint to what is really drawn. If both were mirrored alike the probe would
    // still hit, which is why the check that x lies right of the middle comes as well.
    const Vec3 at = cam->worldToScreenPoint(Vec3(1.5f, 2, 0));
    EXPECT_GT(at.x, f.width * 0.6f) << "world +x projects to the right";
    expectColour(f, static_cast<int>(at.x), static_cast<int>(at.y), kRed, "marker at world +x");
    expectColour(f, f.width - 1 - static_cast<int>(at.x), static_cast<int>(at.y), kSky, "its mirror place");

    // Top left blue, top right yellow, bottom left red, bottom right green.
    std::vector<std::uint8_t> px;
    // Row 0 of the pixels is the top of the picture. Four different quadrants make a flip on
    // either axis, or a quarter turn, show up as a wrong colour.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Color c = y < 4 ? (x < 4 ? kBlue : kYellow) : (x < 4 ? kRed : kGreen);
            px.insert(px.end(), {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                                 static_cast<std::uint8_t>(c.b * 255), 255});
        }
    auto picture = Material::create("Picture", Color::white(), Texture::fromPixels(8, 8, px));
    picture->unlit = true;
    // One way of looking at the picture: on the ground plane or on a box, from eye toward the
    // origin, with up fixing the roll.
    struct View {
        const char* what;
        bool ground;
        Vec3 eye;
        Vec3 up;
    };
    // Looking straight down, the y axis is parallel to the view and cannot say which way is up, so
    // the ground view uses +z, which then points to the top of the screen.
    const View views[] = {
        {"box face toward -z", false, {0, 0, -5}, {0, 1, 0}},
        {"box face toward +z", false, {0, 0, 5}, {0, 1, 0}},
        {"box face toward +x", false, {5, 0, 0}, {0, 1, 0}},
        {"ground from above, facing +z", true, {0, 5, 0}, {0, 0, 1}},
    };
    for (const auto& v : views) {
        // Clears the marker or the previous view's picture, and the frame that follows lets the
        // removal finish before the new object appears. The camera has no MeshRenderer and so
        // survives.
        for (auto* r : engine->findObjectsOfType<MeshRenderer>()) engine->destroy(r->gameObject());
        engine->advanceFrame();
        auto& o = engine->createObject("Picture");
        o.addComponent<MeshRenderer>(v.ground ? Mesh::plane(2, 2) : Mesh::box(Vec3(2)), picture);
        cam->gameObject()->transform().setPosition(v.eye);
        cam->gameObject()->transform().lookAt(Vec3(0), v.up);
        f = drawFrame();
        // Twenty pixels off the centre on both axes lands once in each quadrant, clear of the
        // borders between the colours.
        const int cx = f.width / 2, cy = f.height / 2, d = 20;
        expectColour(f, cx - d, cy - d, kBlue, v.what);
        expectColour(f, cx + d, cy - d, kYellow, v.what);
        expectColour(f, cx - d, cy + d, kRed, v.what);
        expectColour(f, cx + d, cy + d, kGreen, v.what);
    }
}

TEST_F(WindowTest, ThousandBoxesCostAFewDrawCalls) {
    engine->buildScene([&](Engine& e) {
        auto& cam = e.createObject("Camera");
        cam.transform().setPosition(Vec3(0, 10, -30));
        cam.transform().lookAt(Vec3(0));
        cam.addComponent<Camera>();
        auto mesh = Mesh::box(Vec3(0.5f));
        for (int i = 0; i < 1000; ++i) {
            auto& o = e.createObject("Crate");
            // Lays the crates out in rows of 32, with x and z both from -16 to 15. Integer
            // division picks the row: crate 999 has 999 % 32 = 7 and 999 / 32 = 31, so it stands
            // at x = -9, z = 15.
            o.transform().setPosition(Vec3((i % 32) - 16, 0, (i / 32) - 16));
            // The mesh is shared, but each crate gets a material of its own in one of ten colours,
            // so the low draw count holds only if differing materials can go into one instanced
            // call.
            o.addComponent<MeshRenderer>(mesh, Material::create("M", Color(0.1f * (i % 10), 0.5f, 0.5f)))
                ->castsBlobShadow = true;
        }
    });
    engine->advanceFrame();
    const RenderStats& s = engine->system<RenderSystem>().stats();
    // A crate is either drawn or culled, so the two must add up to all of them; the next check
    // keeps a view that culls nearly everything from passing.
    EXPECT_EQ(s.meshInstances + engine->system<RenderSystem>().frame().culled, 1000);
    EXPECT_GT(s.meshInstances, 500);
    EXPECT_LE(s.drawCalls, 3) << "one instanced call for the boxes, one for their shadows";
}

TEST_F(WindowTest, FocusLossPausesGameTimeUntilFocusReturns) {
    engine->advanceFrame(0.05);
    const double t0 = engine->time();
    EXPECT_GT(t0, 0) << "a window that never had focus keeps running";

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // SDL hands out no window with id 0, so the engine has to react to this event without matching
    // it to the test's window.
    e.window.windowID = 0;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    engine->advanceFrame(0.05);  // this frame's time was taken before its events
    EXPECT_TRUE(engine->paused());
    // Taken after the frame that handled the event, since that frame could still move the clock;
    // from here on it must not.
    const double t1 = engine->time();
    engine->advanceFrame(0.05);
    engine->advanceFrame(0.05);
    EXPECT_DOUBLE_EQ(engine->time(), t1) << "game time must stand still while unfocused";

    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    // This frame began while still paused, so only the next one is expected to move game time past
    // t1.
    engine->advanceFrame(0.05);
    EXPECT_FALSE(engine->paused());
    engine->advanceFrame(0.05);
    EXPECT_GT(engine->time(), t1);

    // Minimizing and restoring must pause and resume by themselves, with no focus event beside
    // them.
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    engine->advanceFrame(0.05);
    EXPECT_TRUE(engine->paused());
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&e);
    engine->advanceFrame(0.05);
    EXPECT_FALSE(engine->paused());
}

TEST_F(WindowTest, SdlEventsReachInputAndQuit) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    // SDL gives mouse positions in window units, while touches are expected in drawable pixels.
    // The test scales by drawable width over 320, which is 1 unless the display has a higher pixel
    // density.
    e.button.x = 30;
    e.button.y = 40;
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    k.key.state = SDL_PRESSED;
    SDL_PushEvent(&k);
    engine->advanceFrame();
    // The left mouse button arrives as a touch with finger id 0.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    const float scale = static_cast<float>(window->drawableWidth()) / 320.0f;
    EXPECT_EQ(Input::getTouch(0).position, Vec2(30, 40) * scale);
    EXPECT_TRUE(Input::getKeyDown(Key::Escape));

    // No key-up was pushed, so the key still counts as held while its went-down state has ended.
    engine->advanceFrame();
    EXPECT_FALSE(Input::getKeyDown(Key::Escape)) << "went-down lasts one frame";
    EXPECT_TRUE(Input::getKey(Key::Escape));

    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    engine->advanceFrame();
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(WindowTest, ScheduledScreenshotIsAPngOfTheFrameAtItsTime) {
    boxScene(kRed);
    const auto path =
        std::filesystem::temp_directory_path() / ("lodestone_shot_" + std::to_string(getpid()) + ".png");
    // A leftover file would make the too-early check fail and could pass for a new screenshot.
    std::filesystem::remove(path);
    window->scheduleScreenshot(path.string(), 0.05);
    // The shot is due at 0.05: this frame brings the total to 0.02, the next one to 0.06.
    engine->advanceFrame(0.02);
    EXPECT_FALSE(std::filesystem::exists(path)) << "too early";
    engine->advanceFrame(0.04);
    ASSERT_TRUE(window->screenshotTaken()) << window->screenshotError();
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    // These eight bytes are the signature that opens a PNG file.
    EXPECT_EQ(std::string(magic, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove(path);
}

TEST_F(WindowTest, ScreenshotToAnUnwritablePlaceIsAnErrorNotACrash) {
    boxScene(kRed);
    // A time of 0 makes the shot due in the first frame. The failure must be kept as text that
    // names the path, and the frame must finish normally.
    window->scheduleScreenshot("/nonexistent-dir/shot.png", 0);
    engine->advanceFrame();
    EXPECT_FALSE(window->screenshotTaken());
    EXPECT_NE(window->screenshotError().find("/nonexistent-dir/shot.png"), std::string::npos);
}

// runWindowed as main() uses it: even an empty first scene is drawn, a screenshot is written and
// the run ends after --seconds.
TEST(RunWindowed, EmptySceneRunsAndSavesTheScreenshot) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine engine(EngineSettings{.headless = false});
    engine.buildScene([](Engine&) {});
    const auto path =
        std::filesystem::temp_directory_path() / ("lodestone_run_" + std::to_string(getpid()) + ".png");
    std::filesystem::remove(path);
    AppOptions options;
    // The shot at 0.1 falls well within the 0.4 second run, so the file must exist by the time the
    // call returns.
    options.seconds = 0.4;
    options.screenshot = path.string();
    options.screenshotAt = 0.1;
    // Must be in place before runWindowed, because the renderer line checked below is logged
    // during that call.
    LogCapture platformLog(Log::platform());
    const int status = runWindowed(engine, options);
    bool noGl = false;
    for (const auto& l : platformLog.lines()) noGl |= l.rfind("cannot", 0) == 0;
    // Skips only when the run failed and left no file; a status of 1 with a screenshot on disk
    // still goes on to fail the next check.
    if (status == 1 && !std::filesystem::exists(path)) GTEST_SKIP() << "no GL window here";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_GE(engine.runningTime(), 0.4);
    bool loggedRenderer = false;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    for (const auto& l : platformLog.lines()) loggedRenderer |= l.rfind("GL_RENDERER: ", 0) == 0;
    EXPECT_TRUE(loggedRenderer);
    (void)noGl;
    std::filesystem::remove(path);
}

// Run in a fresh process: SDL video must not be up yet for the bad driver to be tried.
TEST(RunWindowedDeathTest, WindowFailurePrintsOneLineAndReturnsOne) {
    // In this style the child runs the test binary anew instead of carrying on from a fork, so it
    // does not inherit the video that earlier tests brought up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child hands on the status of runWindowed as its exit code. _exit does not flush stdio,
    // hence the explicit flush before it. The pattern is anchored at both ends and allows one
    // newline, so a second line of output fails the test.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            Engine engine(EngineSettings{.headless = false});
            engine.buildScene([](Engine&) {});
            AppOptions options;
            options.seconds = 0.1;
            const int status = runWindowed(engine, options);
            std::fflush(stderr);
            _exit(status);
        },
        ::testing::ExitedWithCode(1), "^lodestone: [^\n]+\n$");
}

}  // namespace
}  // namespace ls
