/*
 * Checks how a joystick turns pointer drags, keys and bot input into one direction. The direction
 * is the pointer's offset from the stick's centre divided by the radius, with y flipped to point
 * up, and its length never exceeds one. Some tests move pointers on the UI system directly; others
 * inject input and advance the engine, which also covers the order of events within a frame.
 */
#include "platform/ui/joystick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui_fixture.h"

namespace ls::testing {
namespace {

class JoystickTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // 200x200 at (100, 400): centre (200, 500), radius 100.
        stick = element("Stick", {100, 400}, {200, 200}).addComponent<Joystick>();
    }
    Joystick* stick = nullptr;
};

TEST_F(JoystickTest, DragsGiveADirectionClampedToLengthOne) {
    struct Case {
        const char* name;
        Vec2 dragTo;
        Vec2 expected;
    };
    // Offsets are taken from the centre (200, 500). Dragging to (230, 540) gives (30, 40) / 100
    // with y flipped, so (0.3, -0.4). The far down-right drag is off by (700, 700) and is scaled
    // back to length one with its angle kept.
    const Case cases[] = {
        {"centre", {200, 500}, {0, 0}},
        {"half right", {250, 500}, {0.5f, 0}},
        {"full up (screen y down)", {200, 400}, {0, 1}},
        {"far left", {-500, 500}, {-1, 0}},
        {"far down-right", {900, 1200}, {0.70710678f, -0.70710678f}},
        {"inside, diagonal", {230, 540}, {0.3f, -0.4f}},
        {"past the rect upwards", {200, -1000}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.pointerDown(3, {200, 500});
        ui.pointerMove(3, c.dragTo);
        const Vec2 d = stick->direction();
        EXPECT_NEAR(d.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(d.y, c.expected.y, 1e-4f);
        // The small slack allows for float rounding when a long drag is normalised.
        EXPECT_LE(glm::length(d), 1.0f + 1e-5f);
        EXPECT_FLOAT_EQ(stick->horizontal(), d.x);
        // Releasing brings the stick back to zero, so each case starts from rest.
        ui.pointerUp(3, c.dragTo);
        EXPECT_EQ(stick->direction(), Vec2(0));
    }
}

TEST_F(JoystickTest, KeysAndBotAddToThePointerAndTheSumIsClamped) {
    ui.pointerDown(0, {200, 500});
    ui.pointerMove(0, {300, 500});  // full right
    Input::beginFrame();
    Input::injectKey(Key::W, true);
    engine.advanceFrame();
    // Pointer (1, 0) plus W (0, 1) sum to (1, 1), which is clamped to about (0.707, 0.707). Equal
    // components show that neither source wins over the other.
    Vec2 d = stick->direction();
    EXPECT_NEAR(glm::length(d), 1, 1e-5f);
    EXPECT_NEAR(d.x, d.y, 1e-5f);
    ui.pointerUp(0, {300, 500});
    Input::injectKey(Key::W, false);
    Input::injectKey(Key::LeftArrow, true);
    engine.advanceFrame();
    EXPECT_EQ(stick->direction(), Vec2(-1, 0));
    // Releases the left arrow, so that only the bot input is left to steer.
    Input::reset();
    engine.advanceFrame();
    stick->setBotInput({0, -3});
    EXPECT_EQ(stick->direction(), Vec2(0, -1));
    // An inactive stick reports zero even though its bot input is still set.
    stick->gameObject()->setActive(false);
    EXPECT_EQ(stick->direction(), Vec2(0));
}

TEST_F(JoystickTest, FloatingStickCentresOnThePress) {
    stick->setFloating(true);
    stick->setRadius(50);
    ui.pointerDown(0, {120, 580});
    EXPECT_EQ(stick->direction(), Vec2(0));
    // With radius 50, moving 25 to the right of the press point gives 0.5.
    ui.pointerMove(0, {145, 580});
    EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-5f);
    // Base and knob are drawn around the press point.
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 2u);
    // The base is drawn first and stays at the press point; the knob comes second and follows the
    // pointer.
    EXPECT_EQ((list.quads[0].min + list.quads[0].max) * 0.5f, Vec2(120, 580));
    EXPECT_EQ((list.quads[1].min + list.quads[1].max) * 0.5f, Vec2(145, 580));
}

// Mouse events of one frame come in either order; the stick steers from the first frame of a drag.
TEST_F(JoystickTest, QuickDragSteersFromItsFirstFrame) {
    struct Case {
        const char* name;
        bool floating;
        bool moveFirst;  // the pointer moved before the button went down
    };
    const Case cases[] = {
        {"floating, press then move", true, false},
        {"fixed, press then move", false, false},
        {"floating, move then press then move", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Input::reset();
        stick->setFloating(c.floating);
        // The centre must come from the press at x 200, not from this earlier position: measured
        // from 190 the result would be 0.6 instead of 0.5.
        if (c.moveFirst) Input::injectMouseMove({190, 500});
        Input::injectMouseButton(0, true, {200, 500});
        Input::injectMouseMove({250, 500});
        engine.advanceFrame();
        EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-5f) << "first frame";
        // A frame without new pointer events must keep the direction, since the button is still
        // held.
        Input::beginFrame();
        engine.advanceFrame();
        EXPECT_NEAR(stick->horizontal(), 0.5f, 1e-5f) << "held";
        Input::beginFrame();
        Input::injectMouseButton(0, false, {250, 500});
        engine.advanceFrame();
        EXPECT_EQ(stick->direction(), Vec2(0));
        Input::beginFrame();
        engine.advanceFrame();
    }
}

}  // namespace
}  // namespace ls::testing
