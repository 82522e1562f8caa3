/*
 * Checks how rect transforms turn anchors, pivot, position and size into rectangles, and how the
 * canvas scale carries these to the screen. Canvas rectangles have y up from the bottom left,
 * while screen rectangles have y down from the top left in pixels. The fixture's canvas is
 * 1280x720 at scale 1 until a test overrides the screen size. The last two tests cover the link to
 * the tween system, which moves the anchored position in place of the transform's own.
 */
#include "platform/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ls::testing {
namespace {

using RectTransformTest = UiFixture;

// With equal anchors sizeDelta is the size itself; with anchors apart it is added to the span
// between them. Stretched over the 400 wide parent, a delta of -20 gives a width of 380, which the
// centred pivot splits into 10 on each side.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected;  // canvas units inside a 400x200 parent at (100, 50), y up
};

TEST_F(RectTransformTest, LaysOutAnchorsPivotsAndSizesInsideTheParent) {
    // In the last case the anchor lies at x 100 + 0.25 * 400 = 200 and y 50 + 0.5 * 200 = 150. The
    // pivot on the right edge puts the 60 wide child to the left of it, from 140 to 200.
    const LayoutCase cases[] = {
        {"centred fixed size",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {100, 40},
         {{250, 130}, {350, 170}}},
        {"bottom-left pivot at the centre",
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {0, 0},
         {100, 40},
         {{300, 150}, {400, 190}}},
        {"top-right corner, offset inwards",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -5},
         {50, 20},
         {{440, 225}, {490, 245}}},
        {"stretched over the parent", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {{100, 50}, {500, 250}}},
        {"stretched with 10 inset each side",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-20, -20},
         {{110, 60}, {490, 240}}},
        {"horizontal stretch along the bottom",
         {0, 0},
         {1, 0},
         {.5f, 0},
         {0, 8},
         {0, 30},
         {{100, 58}, {500, 88}}},
        {"moved by the anchored position",
         {0, 0},
         {0, 0},
         {0, 0},
         {30, 20},
         {10, 10},
         {{130, 70}, {140, 80}}},
        {"anchors at a quarter, pivot right",
         {.25f, .5f},
         {.25f, .5f},
         {1, .5f},
         {0, 0},
         {60, 20},
         {{140, 140}, {200, 160}}},
    };
    auto& parentObj = engine.createObject("Parent", &canvas->transform());
    auto* parent = parentObj.addComponent<RectTransform>();
    // The first argument sets anchor and pivot alike, so the parent's bottom-left corner lands on
    // (100, 50) and it reaches to (500, 250).
    parent->place({0, 0}, {100, 50}, {400, 200});
    auto& childObj = engine.createObject("Child", &parentObj.transform());
    auto* child = childObj.addComponent<RectTransform>();
    // The same child is laid out again for each case, so all five of its properties are set every
    // time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        child->setAnchors(c.anchorMin, c.anchorMax);
        child->setPivot(c.pivot);
        child->setAnchoredPosition(c.anchoredPosition);
        child->setSizeDelta(c.sizeDelta);
        const Rect r = child->canvasRect();
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3f);
        // rect() is the same size, relative to the pivot.
        EXPECT_NEAR(child->rect().width(), c.expected.width(), 1e-3f);
        // The pivot is the origin of rect(): a 60 wide child with its pivot on the right starts at
        // x -60.
        EXPECT_NEAR(child->rect().min.x, -c.pivot.x * c.expected.width(), 1e-3f);
    }
}

TEST_F(RectTransformTest, ScreenRectFlipsToTopLeftPixels) {
    auto& o = element("Box", {10, 20}, {100, 50});
    EXPECT_EQ(o.getComponent<RectTransform>()->screenRect(), (Rect{{10, 20}, {110, 70}}));
}

TEST_F(RectTransformTest, LocalScaleActsAboutThePivotAndReachesChildren) {
    auto& o = engine.createObject("Scaled", &canvas->transform());
    o.addComponent<RectTransform>()->place({.5f, .5f}, {0, 0}, {100, 100});
    o.transform().setLocalScale({2, 2, 1});
    auto& child = engine.createObject("Child", &o.transform());
    child.addComponent<RectTransform>()->stretch();
    // The 100x100 parent sits at the canvas centre (640, 360). Doubled about its centred pivot it
    // covers 200x200, and the stretched child must cover the same area.
    const Rect r = child.getComponent<RectTransform>()->canvasRect();
    EXPECT_EQ(r, (Rect{{540, 260}, {740, 460}}));
}

struct ScaleCase {
    Vec2 screen;
    float match;
    float expectedScale;
};

TEST_F(RectTransformTest, CanvasScalesFromItsReferenceResolutionBlendingWidthAndHeight) {
    // Match 0 takes the width ratio, 1 the height ratio. In between the blend is geometric:
    // 2560x720 has ratios 2 and 1, and halfway gives sqrt(2 * 1) = 1.414, not the average 1.5.
    const ScaleCase cases[] = {
        {{1280, 720}, .5f, 1}, {{2560, 1440}, .5f, 2}, {{640, 360}, 0, .5f},
        {{2560, 720}, 0, 2},   {{2560, 720}, 1, 1},    {{2560, 720}, .5f, 1.41421356f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        ui.setScreenSizeOverride(c.screen);
        canvas->setMatchWidthOrHeight(c.match);
        EXPECT_NEAR(canvas->scaleFactor(), c.expectedScale, 1e-4f);
        // A larger scale leaves fewer canvas units, as the canvas width times the scale must give
        // the screen width.
        EXPECT_NEAR(canvas->size().x, c.screen.x / c.expectedScale, 1e-2f);
    }
}

TEST_F(RectTransformTest, CanvasMatchingTheShorterSideScalesPortraitAndLandscapeAlike) {
    canvas->setMatchShorterSide(true);
    const struct {
        Vec2 screen;
        float scale;
    } cases[] = {{{1280, 720}, 1}, {{720, 1280}, 1}, {{1560, 720}, 1}, {{640, 360}, .5f}, {{1440, 3120}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y);
        ui.setScreenSizeOverride(c.screen);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    }
}

TEST_F(RectTransformTest, ElementKeepsItsPlaceOnAScaledScreen) {
    ui.setScreenSizeOverride(Vec2(2560, 1440));
    auto& o = element("Box", {10, 20}, {100, 50});
    // At scale 2 both the offset and the size double in pixels.
    EXPECT_EQ(o.getComponent<RectTransform>()->screenRect(), (Rect{{20, 40}, {220, 140}}));
}

TEST_F(RectTransformTest, LocalXYTweensMoveTheAnchoredPosition) {
    auto& o = element("Sliding", {0, 0}, {100, 50});
    auto* rt = o.getComponent<RectTransform>();
    engine.tweens().moveLocalX(o, 300, 0.5f);
    // Both tweens run on the same object at once, so neither axis may cancel or overwrite the
    // other.
    engine.tweens().moveLocalY(o, -200, 0.5f);
    // The 40 frames have to cover the half second of the tweens, or the end values are not
    // reached.
    for (int i = 0; i < 40; ++i) engine.advanceFrame();
    EXPECT_NEAR(rt->anchoredPosition().x, 300, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition().y, -200, 1e-3f);
    // The transform's local position stays untouched; the movement lives in the anchored position
    // alone.
    EXPECT_EQ(o.transform().localPosition(), Vec3(0));
}

TEST_F(RectTransformTest, DestroyedRectTransformNoLongerTakesTweens) {
    auto& o = element("Plain", {0, 0}, {10, 10});
    engine.destroy(o.getComponent<RectTransform>());
    // The check waits for one frame after destroy(), and by then the object must hold no pointer
    // to the removed component.
    engine.advanceFrame();
    EXPECT_EQ(o.planarLayout(), nullptr);
}

}  // namespace
}  // namespace ls::testing
