// Every screen a player meets, drawn at every listed window shape: no two texts overlap and none
// runs off the screen. The boxes are the laid-out glyphs, as drawn, not the labels' rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/character_selection.h"
#include "match/ai_script.h"
#include "match/event_manager.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/app/window.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/store/preference_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "profile/data_manager.h"
#include "scenes/scenes.h"
#include "scenes/window_fixture.h"

namespace lodestone {
namespace {

// The name goes into the failure message, and the canvas decides which boxes are compared with
// each other.
struct Box {
    std::string name;
    ls::Rect rect;  // screen pixels
    const ls::Canvas* canvas = nullptr;
};

// The canvas a label is drawn on, or null when a fade hides it (a canvas group at alpha 0).
const ls::Canvas* drawnOn(ls::Component& t) {
    // Walks from the label up to the root, multiplying the opacity of the groups on the way: two
    // nested groups at 0.2 give 0.04, which counts as hidden. The nearest canvas is kept, but the
    // walk goes on, since a group further up can still fade the label.
    float alpha = 1;
    const ls::Canvas* canvas = nullptr;
    for (ls::Transform* at = &t.transform(); at; at = at->parent()) {
        if (auto* g = at->gameObject()->getComponent<ls::CanvasGroup>()) alpha *= g->alpha();
        if (auto* c = at->gameObject()->getComponent<ls::Canvas>(); c && !canvas) canvas = c;
    }
    return alpha > 0.05f && canvas && canvas->enabled() ? canvas : nullptr;
}

bool endsWith(const std::string& s, const std::string& end) {
    // The length test must come first, because the unsigned subtraction would wrap round for a
    // string shorter than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The drawn box of every visible, non-empty label. Left out: a title's shadow copy, and what
// follows things in the city (name tags, "+N" popups), which may cross anything on purpose.
std::vector<Box> textBoxes(ls::Engine& engine) {
    std::vector<Box> out;
    auto& fonts = engine.system<ls::UiSystem>().fonts();
    for (auto* t : engine.findObjectsOfType<ls::Text>()) {
        const std::string name = t->name();
        // The rfind call with position 0 is a test for a prefix, so numbered or suffixed popup
        // names are left out as well.
        if (t->text().empty() || t->color().a <= 0.05f || endsWith(name, " Shadow") ||
            name == "NameTagText" || name.rfind("PickupPoints", 0) == 0)
            continue;
        auto* rt = t->getComponent<ls::RectTransform>();
        const ls::Canvas* canvas = drawnOn(*t);
        if (!rt || !canvas) continue;
        const ls::Rect screen = rt->screenRect();
        const ls::Rect units = rt->canvasRect();
        // Also keeps the division for the pixel scale below away from zero.
        if (units.width() <= 0 || units.height() <= 0) continue;
        // These settings have to follow the way labels are really drawn. If a new text property
        // affects drawing, it must be passed here too, or the measured boxes drift from what is on
        // the screen.
        ls::TextLayoutOptions o;
        // Screen pixels for one canvas unit: a label 300 units wide that covers 150 pixels gives
        // 0.5.
        o.pixelScale = screen.width() / units.width();
        o.box = ls::Vec2(std::round(screen.width()), std::round(screen.height()));
        o.alignment = t->alignment();
        o.wrap = t->wrap();
        o.lineSpacing = t->lineSpacing();
        o.baseSize = t->fontSize();
        const ls::TextLayout laid = ls::layoutText(fonts, t->runs(), o);
        if (laid.glyphs.empty()) continue;
        // Starts inside out, so the first glyph sets both corners. Labels without glyphs have been
        // skipped by now and cannot leave such a box behind.
        ls::Rect ink{ls::Vec2(1e9f), ls::Vec2(-1e9f)};
        for (const auto& g : laid.glyphs) {
            ink.min = glm::min(ink.min, g.min);
            ink.max = glm::max(ink.max, g.max);
        }
        // Glyph positions are relative to the label's corner, so the corner is added back to get
        // screen pixels, rounded to whole pixels like the box size.
        const ls::Vec2 origin(std::round(screen.min.x), std::round(screen.min.y));
        out.push_back({name + " \"" + t->text() + "\"", {origin + ink.min, origin + ink.max}, canvas});
    }
    // The promotion's picture sits in a corner beside texts, so it counts as one.
    for (auto* image : engine.findObjectsOfType<ls::RawImage>()) {
        // A picture has no glyphs to measure, so its whole rectangle counts.
        auto* rt = image->getComponent<ls::RectTransform>();
        const ls::Canvas* canvas = rt ? drawnOn(*image) : nullptr;
        if (image->name() == "PromoIcon" && canvas)
            out.push_back({"the promotion's picture", rt->screenRect(), canvas});
    }
    return out;
}

// Pairs of boxes on one canvas that overlap by more than a pixel (another canvas is an overlay:
// a pause panel, an ad), and boxes partly off the screen (one wholly off it waits to slide in).
std::vector<std::string> layoutFaults(ls::Engine& engine, ls::Vec2 screen) {
    std::vector<std::string> faults;
    const auto boxes = textBoxes(engine);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const ls::Rect& a = boxes[i].rect;
        // Tells a box waiting wholly outside from one cut by the edge. On a screen 640 wide, a box
        // from 700 to 800 is ignored, one from 600 to 642 is a fault, and one ending at 641 is
        // within the pixel of slack.
        const bool outside = a.max.x < 0 || a.max.y < 0 || a.min.x > screen.x || a.min.y > screen.y;
        if (!outside && (a.min.x < -1 || a.min.y < -1 || a.max.x > screen.x + 1 || a.max.y > screen.y + 1))
            faults.push_back(boxes[i].name + " runs off the screen");
        // Starting after i compares each pair once and never a box with itself.
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (boxes[j].canvas != boxes[i].canvas) continue;
            const ls::Rect& b = boxes[j].rect;
            // The shared width is the smaller right edge minus the larger left edge: spans 10 to
            // 50 and 40 to 90 share 10. It is negative when the boxes are apart, so both
            // directions must exceed a pixel to count as an overlap.
            const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
            const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
            if (w > 1 && h > 1) faults.push_back(boxes[i].name + " overlaps " + boxes[j].name);
        }
    }
    return faults;
}

// Several buttons may carry the same name; the search goes on until a click is accepted, and the
// result tells whether one was.
bool press(ls::Engine& engine, const std::string& name) {
    for (auto* b : engine.findObjectsOfType<ls::Button>())
        if (b->name() == name && b->click()) return true;
    return false;
}

void frames(ls::Engine& engine, int n) {
    // Each frame is a tenth of a second, so 25 frames give fades and slides 2.5 seconds to finish.
    for (int i = 0; i < n; ++i) engine.advanceFrame(0.1);
}

// One state to inspect: the scene to build and the steps that lead from there to the wanted
// screen.
struct Screen {
    const char* name;
    int scene;
    std::function<void(ls::Engine&)> reach;
};

// The parameter is the window size in pixels.
class LayoutWindow : public testing::TestWithParam<ls::Vec2> {};

TEST_P(LayoutWindow, NoTextOverlapsOrLeavesTheScreenOnAnyScreen) {
    const ls::Vec2 size = GetParam();
    const Screen screens[] = {
        {"the main menu, its promotion shown", kMenuScene,
         [](ls::Engine& e) {
             frames(e, 25);
             // As once a feed's picture has arrived: the icon and its caption fade in.
             for (auto* g : e.findObjectsOfType<ls::CanvasGroup>())
                 if (g->name() == "PromoIcon") g->setAlpha(1);
         }},
        {"the mode choice", kMenuScene,
         [](ls::Engine& e) {
             frames(e, 2);
             press(e, "ModeButton");
             frames(e, 5);
         }},
        {"the rank ladder", kMenuScene,
         [](ls::Engine& e) {
             frames(e, 2);
             press(e, "RankCard");
             frames(e, 5);
         }},
        {"the skins, on the last one", kMenuScene,
         [](ls::Engine& e) {
             frames(e, 2);
             press(e, "SkinsButton");
             frames(e, 2);
             for (int i = 0; i < 10; ++i) press(e, "NextCharacterButton");
             frames(e, 5);
         }},
        {"the skins, on the first one", kMenuScene,
         [](ls::Engine& e) {
             frames(e, 2);
             press(e, "SkinsButton");
             frames(e, 5);
         }},
        {"the loading screen", kMenuScene,
         [](ls::Engine& e) {
             frames(e, 2);
             press(e, "PlayButton");
             frames(e, 5);
         }},
        {"a match", kArenaScene, [](ls::Engine& e) { frames(e, 30); }},
        {"a caught moment", kArenaScene,
         [](ls::Engine& e) {
             frames(e, 5);
             auto* player = PlayerController::instance.get();
             auto opponents = e.findObjectsOfType<AI_Script>();
             if (!player || opponents.empty()) return;
             // Stages the catch directly instead of waiting for one: an opponent is put two units
             // beside the player, and then the player's object is switched off. The 1.5 seconds
             // that follow let the screen react.
             opponents.front()->level = 3;
             opponents.front()->transform().setPosition(player->transform().position() + ls::Vec3(2, 0, 0));
             player->gameObject()->setActive(false);
             frames(e, 15);
         }},
        {"the time-up panel with an unlock", kArenaScene,
         [](ls::Engine& e) {
             frames(e, 5);
             if (auto* p = PlayerController::instance.get()) p->UpdatePoints(600);
             // Leaves almost nothing on the match clock, so the three seconds of frames below
             // carry the match past its end. The points are added first, while the match is still
             // running.
             if (auto* gui = GamePlayGUI::instance.get()) gui->time = 1;
             frames(e, 30);
         }},
    };
    for (const Screen& s : screens) {
        const std::string shape =
            std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
        SCOPED_TRACE(std::string(s.name) + " at " + shape);
        {
            // A new engine for each screen keeps opened panels and profile changes from carrying
            // over to the next. It is not headless because a real window supplies the size that
            // the layout is tested at.
            ls::Engine engine(ls::EngineSettings{.headless = false, .seed = 4, .seeded = true});
            // The longest name the menu takes, on every row and label it reaches.
            DataManager::PlayerName("Maximilian Wolff");
            std::string error;
            // Opened before the scene is built, so the interface meets the tested size from its
            // first frame.
            ls::WindowSystem* window =
                test::openHiddenWindow(engine, static_cast<int>(size.x), static_cast<int>(size.y), &error);
            // Skipping leaves the whole test for this shape, not just the current screen.
            if (!window) GTEST_SKIP() << "no GL window here: " << error;
            registerScenes();
            engine.buildScene(*ls::SceneRegistry::current().find(s.scene));
            s.reach(engine);
            // The request has to come before the frame it should catch; the picture is collected
            // after that frame has been drawn.
            window->requestCapture();
            engine.advanceFrame(0.1);
            // Setting this variable to a folder saves a picture of each screen for looking at,
            // under names such as "640x360 a match.png". The checks below run either way.
            if (const char* dir = std::getenv("LODESTONE_LAYOUT_SHOTS"))
                if (auto frame = window->takeCapture()) {
                    std::string name = std::string(dir) + "/" + shape + " " + s.name + ".png";
                    ls::savePng(*frame, name, nullptr);
                }
            const auto faults = layoutFaults(engine, size);
            // These failures do not stop the test, so one run lists the faults of all the screens
            // at this shape.
            for (const auto& f : faults) ADD_FAILURE() << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, LayoutWindow,
                         testing::Values(ls::Vec2(640, 360), ls::Vec2(960, 720), ls::Vec2(1280, 720),
                                         ls::Vec2(1560, 720), ls::Vec2(720, 1280), ls::Vec2(720, 1560)),
                         [](const testing::TestParamInfo<ls::Vec2>& info) {
                             // Test names may hold letters, digits and underscores, so the size is
                             // written as in 1280x720, without decimals.
                             return std::to_string(static_cast<int>(info.param.x)) + "x" +
                                    std::to_string(static_cast<int>(info.param.y));
                         });

}  // namespace
}  // namespace lodestone
