/*
 * Exercises the UI system from both ends: what buildDrawList emits for a tree of canvases, panels
 * and groups, and which object a pointer press reaches. Most tests build panels on the fixture's
 * canvas, put a Button on a panel's own object, and count clicks with a listener. Presses normally
 * go straight to the UI system through tap; one test injects them into Input and advances the
 * engine instead. Visibility, sorting order, raycast flags and canvas groups are changed between
 * draws or taps to show that the next one takes the new state into account.
 */
#include "platform/ui/ui_system.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/log.h"
#include "ui_fixture.h"

namespace ls::testing {
namespace {

using UiSystemTest = UiFixture;

// The button shares the image's object, so that image is both the area that takes the press and
// the graphic that gets tinted.
Button* buttonOn(Image* img) {
    return img->gameObject()->addComponent<Button>();
}

TEST_F(UiSystemTest, PanelGivesOneQuadOfItsColourAndRect) {
    panel("Panel", {10, 20}, {100, 50}, Color(1, 0, 0, 0.5f));
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_EQ(list.quads[0].min, Vec2(10, 20));
    EXPECT_EQ(list.quads[0].max, Vec2(110, 70));
    EXPECT_EQ(list.quads[0].color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(list.quads[0].texture, nullptr);
}

TEST_F(UiSystemTest, InactivePanelDisabledImageAndDisabledCanvasDrawNothing) {
    auto* a = panel("Hidden", {0, 0}, {10, 10}, Color::white());
    a->gameObject()->setActive(false);
    auto* parent = panel("Parent", {0, 0}, {50, 50}, Color::white());
    panel("Child", {0, 0}, {10, 10}, Color::white(), parent);
    parent->gameObject()->setActive(false);
    auto* b = panel("Disabled", {0, 0}, {10, 10}, Color::white());
    b->setEnabled(false);
    // Three different causes hide these four panels: their own object is inactive, their parent is
    // inactive, or the image component is disabled.
    EXPECT_TRUE(draw().quads.empty());

    b->setEnabled(true);
    // Only the disabled image returns; the other three are still held back by inactive objects.
    EXPECT_EQ(draw().quads.size(), 1u);
    canvas->setEnabled(false);
    EXPECT_TRUE(draw().quads.empty());
}

TEST_F(UiSystemTest, CanvasesDrawLowestSortingOrderFirstAndChildrenAfterParents) {
    Canvas* top = makeCanvas("Top", 5);
    // The blue image is created before the red and green ones, yet must come last, so creation
    // order cannot explain the result.
    auto& o = engine.createObject("OnTop", &top->transform());
    o.addComponent<RectTransform>()->stretch();
    o.addComponent<Image>()->setColor(Color(0, 0, 1));
    auto* parent = panel("Parent", {0, 0}, {50, 50}, Color(1, 0, 0));
    panel("Child", {0, 0}, {10, 10}, Color(0, 1, 0), parent);
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 3u);
    EXPECT_EQ(list.quads[0].color, Color(1, 0, 0));
    EXPECT_EQ(list.quads[1].color, Color(0, 1, 0));
    EXPECT_EQ(list.quads[2].color, Color(0, 0, 1));
}

TEST_F(UiSystemTest, CanvasGroupAlphaMultipliesDownToEveryChild) {
    auto* outer = panel("Outer", {0, 0}, {200, 200}, Color(1, 1, 1, 0.8f));
    outer->gameObject()->addComponent<CanvasGroup>()->setAlpha(0.5f);
    auto* inner = panel("Inner", {0, 0}, {100, 100}, Color(1, 1, 1, 1), outer);
    inner->gameObject()->addComponent<CanvasGroup>()->setAlpha(0.5f);
    panel("Leaf", {0, 0}, {10, 10}, Color(1, 1, 1, 1), inner);
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 3u);
    // The outer group halves the panel's own 0.8 to 0.4. The inner panel gets 0.5 * 0.5 = 0.25,
    // without the 0.8: a parent image's colour alpha is not inherited, only group alpha is.
    EXPECT_FLOAT_EQ(list.quads[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(list.quads[1].color.a, 0.25f);
    EXPECT_FLOAT_EQ(list.quads[2].color.a, 0.25f);

    outer->gameObject()->getComponent<CanvasGroup>()->setAlpha(0);
    // At a total alpha of zero the quads are left out altogether, not emitted as transparent ones.
    EXPECT_TRUE(draw().quads.empty());
}

TEST_F(UiSystemTest, ButtonUnderAnAlphaZeroGroupIsHiddenButStillClicked) {
    auto* img = panel("Button", {100, 100}, {80, 40}, Color::white());
    img->gameObject()->addComponent<CanvasGroup>()->setAlpha(0);
    int clicks = 0;
    buttonOn(img)->addListener([&] { ++clicks; });
    // Group alpha affects drawing only; hit testing still finds the image.
    EXPECT_TRUE(draw().quads.empty());
    tap({120, 110});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiSystemTest, HitTestingPicksTheTopmostCanvasWhateverTheCreationOrder) {
    Canvas* high = makeCanvas("High", 10);
    Canvas* low = makeCanvas("Low", -1);
    auto inCanvas = [&](Canvas* c, const char* name) {
        auto& o = engine.createObject(name, &c->transform());
        // Each image fills its whole canvas, so the screen centre lies inside all three buttons.
        o.addComponent<RectTransform>()->stretch();
        o.addComponent<Image>();
        return o.addComponent<Button>();
    };
    Button* lowButton = inCanvas(low, "LowButton");
    // The high button is made neither first nor last, so picking by creation order would give a
    // different one.
    Button* highButton = inCanvas(high, "HighButton");
    Button* midButton = inCanvas(canvas, "MidButton");
    int low_ = 0, mid = 0, hi = 0;
    lowButton->addListener([&] { ++low_; });
    midButton->addListener([&] { ++mid; });
    highButton->addListener([&] { ++hi; });

    EXPECT_EQ(ui.raycast({640, 360})->gameObject()->name(), "HighButton");
    tap({640, 360});
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(mid + low_, 0);

    high->setEnabled(false);
    tap({640, 360});
    EXPECT_EQ(mid, 1);
    high->setEnabled(true);
    // At -5 this canvas drops below the low one at -1, which leaves the fixture's canvas at 0 on
    // top. The order must follow the change without the canvas being rebuilt.
    high->setSortingOrder(-5);
    tap({640, 360});
    EXPECT_EQ(mid, 2);
}

TEST_F(UiSystemTest, LaterSiblingIsOnTopAndAPanelSwallowsPressesToWhatIsBeneath) {
    int clicks = 0;
    buttonOn(panel("Button", {0, 0}, {100, 100}, Color::white()))->addListener([&] { ++clicks; });
    // The cover hides only the left half: x = 25 hits it, x = 75 hits the button. It is a sibling
    // of the button, so a press on it does not travel on to the button.
    auto* cover = panel("Cover", {0, 0}, {50, 100}, Color::black());
    tap({25, 50});
    EXPECT_EQ(clicks, 0);
    tap({75, 50});
    EXPECT_EQ(clicks, 1);
    cover->setRaycastTarget(false);
    tap({25, 50});
    EXPECT_EQ(clicks, 2);
    cover->setRaycastTarget(true);
    // The raycast flag is on again, so the group alone now lets the press through.
    cover->gameObject()->addComponent<CanvasGroup>()->setBlocksRaycasts(false);
    tap({25, 50});
    EXPECT_EQ(clicks, 3);
}

TEST_F(UiSystemTest, PressOnAChildLabelReachesTheButtonAbove) {
    auto* img = panel("Button", {0, 0}, {200, 60}, Color::white());
    int clicks = 0;
    buttonOn(img)->addListener([&] { ++clicks; });
    auto& label = element("Label", {0, 0}, {200, 60}, img);
    label.addComponent<Text>()->setRaycastTarget(true);
    // The hit is the label itself; the click arrives because the press is passed up to the button
    // on its parent.
    EXPECT_EQ(ui.raycast({10, 10}), label.getComponent<Text>());
    tap({10, 10});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiSystemTest, ClickNeedsThePressToEndOverTheButton) {
    int clicks = 0;
    auto* img = panel("Button", {0, 0}, {100, 100}, Color::white());
    Button* b = buttonOn(img);
    b->addListener([&] { ++clicks; });
    ui.pointerDown(0, {50, 50});
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(img->tint(), b->pressedColor);
    ui.pointerMove(0, {300, 300});
    // The release at (300, 300) is outside the 100 by 100 button, which cancels the click but must
    // still restore the tint.
    ui.pointerUp(0, {300, 300});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(img->tint(), b->normalColor);

    b->setInteractable(false);
    tap({50, 50});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->click());
    b->setInteractable(true);
    // The button's own flag is back on, so from here only the group blocks it.
    img->gameObject()->addComponent<CanvasGroup>()->setInteractable(false);
    tap({50, 50});
    EXPECT_FALSE(b->click());
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiSystemTest, ProgrammaticClickActsOnlyWhereAPlayerCouldClick) {
    int clicks = 0;
    auto* img = panel("Button", {0, 0}, {100, 100}, Color::white());
    Button* b = buttonOn(img);
    b->onClick.addListener([&] { ++clicks; });
    EXPECT_TRUE(b->click());
    img->gameObject()->setActive(false);
    EXPECT_FALSE(b->click());
    img->gameObject()->setActive(true);
    canvas->setEnabled(false);
    // The button's object is active again at this point; the disabled canvas is enough to refuse
    // the click.
    EXPECT_FALSE(b->click());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiSystemTest, ThrowingListenerIsLoggedAndTheOthersStillRun) {
    // The capture has to exist before the tap, since that is when the message is logged.
    LogCapture log;
    Button* b = buttonOn(panel("Button", {0, 0}, {100, 100}, Color::white()));
    int after = 0;
    // This listener is added first, so the counter in the second shows that the calls went on
    // after the exception.
    b->addListener([] { throw std::runtime_error("boom"); });
    b->addListener([&] { ++after; });
    tap({50, 50});
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.contains("Unhandled exception in Button.onClick listener: boom"));
    b->removeAllListeners();
    EXPECT_EQ(b->onClick.listenerCount(), 0u);
}

TEST_F(UiSystemTest, ListenerThatDestroysItsButtonIsSafe) {
    auto* img = panel("Button", {0, 0}, {100, 100}, Color::white());
    GameObject* o = img->gameObject();
    // The destroy call comes while the button's own click event is still being delivered.
    buttonOn(img)->addListener([&] { engine.destroy(o); });
    tap({50, 50});
    // Advancing a frame lets the destruction take effect before the draw list is checked.
    engine.advanceFrame();
    EXPECT_TRUE(draw().quads.empty());
}

TEST_F(UiSystemTest, TouchesFromInputReachButtonsInTheFrame) {
    int clicks = 0;
    buttonOn(panel("Button", {0, 0}, {100, 100}, Color::white()))->addListener([&] { ++clicks; });
    // Each step opens an input frame, injects an event and then advances the engine, which hands
    // the pointer to the UI. Press and release are given separate frames.
    Input::beginFrame();
    Input::injectMouseButton(0, true, {50, 50});
    engine.advanceFrame();
    Input::beginFrame();
    Input::injectMouseButton(0, false, {50, 50});
    engine.advanceFrame();
    EXPECT_EQ(clicks, 1);
    // A second finger on the same button while the first holds it still clicks on release.
    Input::beginFrame();
    Input::injectTouch(1, {10, 10}, TouchPhase::Began);
    Input::injectTouch(2, {20, 20}, TouchPhase::Began);
    engine.advanceFrame();
    Input::beginFrame();
    // Touch 1 is never released, so the count rising from 1 to 2 comes from touch 2 alone. The
    // fixture's TearDown resets the input left over.
    Input::injectTouch(2, {20, 20}, TouchPhase::Ended);
    engine.advanceFrame();
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace ls::testing
