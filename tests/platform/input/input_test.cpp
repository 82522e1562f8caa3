/*
 * Feeds made-up touch, mouse, key and text events into the input layer and checks what its queries
 * answer, frame by frame. A frame ends when a test calls beginFrame(): one-frame facts such as
 * key-down edges, movement deltas and typed text lapse there, while held keys, buttons and touches
 * carry over. Injected events are visible to queries at once, within the same frame, so the order
 * of inject, query and beginFrame() is what the tests are about. The input calls are static and
 * share one state, which the fixture's engine accompanies for the length of a test.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace ls {
namespace {

class InputTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no engine is carried from one test to the
    // next.
    Engine engine;  // the input's
};

TEST_F(InputTest, TouchWalksThroughItsPhasesAndLeavesAfterEnding) {
    Input::injectTouch(3, {10, 20}, TouchPhase::Began);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);

    // With no new event for the finger, Began lapses to Stationary; the touch itself stays.
    Input::beginFrame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);

    Input::beginFrame();
    // The finger went from (10, 20) to (15, 26), so the delta is (5, 6).
    Input::injectTouch(3, {15, 26}, TouchPhase::Moved);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::getTouch(0).position, Vec2(15, 26));
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(5, 6));

    Input::beginFrame();
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(0, 0)) << "delta must be per frame";
    Input::injectTouch(3, {15, 26}, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended) << "an ended touch stays for its frame";

    // The ended touch was readable for the rest of its frame; the next frame start removes it.
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, QuickTapInOneFrameIsSeenBeganThenEnded) {
    Input::injectTouch(1, {5, 5}, TouchPhase::Began);
    // Both events fall in one frame. The end is held back so that a caller who polls once a frame
    // still sees Began first, then Ended after the next beginFrame().
    Input::injectTouch(1, {5, 5}, TouchPhase::Ended);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    Input::beginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, EventsForUnknownFingerAreIgnored) {
    Input::injectTouch(7, {1, 1}, TouchPhase::Moved);
    Input::injectTouch(8, {1, 1}, TouchPhase::Ended);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::findTouch(7), nullptr);
}

TEST_F(InputTest, MouseIsTouchZeroOnlyWhileLeftButtonHeld) {
    // Hovering updates the position but creates no touch, since no button is down.
    Input::injectMouseMove({100, 50});
    EXPECT_EQ(Input::mousePosition(), Vec2(100, 50));
    EXPECT_EQ(Input::touchCount(), 0) << "hovering is not a touch";

    Input::injectMouseButton(0, true, {110, 60});
    ASSERT_NE(Input::findTouch(0), nullptr);
    EXPECT_EQ(Input::findTouch(0)->phase, TouchPhase::Began);
    EXPECT_TRUE(Input::getMouseButtonDown(0));

    // The button-down edge is gone after the frame start, while the held state and touch 0 go on.
    Input::beginFrame();
    Input::injectMouseMove({130, 70});
    EXPECT_EQ(Input::findTouch(0)->phase, TouchPhase::Moved);
    EXPECT_EQ(Input::findTouch(0)->position, Vec2(130, 70));
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));

    // The release comes in the same frame as a move, and Ended replaces Moved at once. Only a
    // touch that began in this very frame has its end put off.
    Input::injectMouseButton(0, false, {130, 70});
    EXPECT_EQ(Input::findTouch(0)->phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::getMouseButtonUp(0));

    Input::injectMouseButton(1, true, {0, 0});
    // This frame start drops the ended left-button touch, so a count of 0 also shows that the held
    // right button added none.
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0) << "the right button is no touch";
    EXPECT_TRUE(Input::getMouseButton(1));
}

TEST_F(InputTest, KeyDownLastsOneFrameAndRepeatsAreIgnored) {
    Input::injectKey(Key::Escape, true);
    EXPECT_TRUE(Input::getKeyDown(Key::Escape));
    EXPECT_TRUE(Input::getKey(Key::Escape));
    EXPECT_TRUE(Input::anyKeyDown());

    Input::beginFrame();
    Input::injectKey(Key::Escape, true);  // an auto-repeat
    EXPECT_FALSE(Input::getKeyDown(Key::Escape));
    EXPECT_TRUE(Input::getKey(Key::Escape));

    Input::injectKey(Key::Escape, false);
    EXPECT_TRUE(Input::getKeyUp(Key::Escape));
    EXPECT_FALSE(Input::getKey(Key::Escape));
    // The key-up edge lasts one frame, just as the key-down edge does.
    Input::beginFrame();
    EXPECT_FALSE(Input::getKeyUp(Key::Escape));
    EXPECT_FALSE(Input::anyKeyDown());
}

TEST_F(InputTest, TypedTextIsKeptForOneFrame) {
    Input::injectText("h");
    // Text from several calls in a frame is joined in order; this character is two bytes of UTF-8,
    // so the string holds three bytes.
    Input::injectText("\xC3\xA9");  // é
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9");
    Input::beginFrame();
    EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputTest, ResetReleasesHeldKeysAndTouches) {
    Input::injectKey(Key::W, true);
    Input::injectMouseButton(0, true, {1, 1});
    // Reset takes effect without a frame start: the touch vanishes at once and does not pass
    // through Ended.
    Input::reset();
    EXPECT_FALSE(Input::getKey(Key::W));
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
}  // namespace ls
