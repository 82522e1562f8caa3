/*
 * Checks text by the glyph quads it leaves in the draw list: their number, boxes, colours and
 * atlas texels. Each test makes a label in a fixed rectangle, changes it through its setters and
 * draws again, so a setter's effect is seen only in the next list. Sizes are compared as ratios or
 * with tolerances, because glyph boxes depend on the font.
 */
#include "platform/ui/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/font.h"
#include "ui_fixture.h"

namespace ls::testing {
namespace {

class TextTest : public UiFixture {
protected:
    Text* label(const char* s, TextAnchor a = TextAnchor::UpperLeft) {
        // The rectangle runs from x 100 to 500 and y 100 to 200; the literal limits in the tests
        // below are these edges.
        auto* t = element("Label", {100, 100}, {400, 100}).addComponent<Text>();
        t->setText(s);
        t->setAlignment(a);
        return t;
    }
    // The bounding box of the glyph quads.
    static Rect bounds(const UiDrawList& list) {
        // The box starts inside out so that the first quad replaces both corners. A list without
        // quads returns it in that state.
        Rect r{Vec2(1e9f), Vec2(-1e9f)};
        for (const auto& q : list.quads) r.min = glm::min(r.min, q.min), r.max = glm::max(r.max, q.max);
        return r;
    }
};

TEST_F(TextTest, GlyphsComeFromTheFontAtlasWithCoverageInAlpha) {
    // Without a font there would be no glyph quads to inspect, so the test stops here.
    ASSERT_TRUE(ui.fonts().available());
    label("Hi");
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 2u);
    const UiQuad& h = list.quads[0];
    ASSERT_NE(h.texture, nullptr);
    // The glyph's region of the page is not empty: some texel inside is well covered.
    const int x0 = static_cast<int>(h.uvMin.x * h.texture->width()),
              x1 = static_cast<int>(h.uvMax.x * h.texture->width());
    // UVs are fractions of the atlas page; multiplying by its size gives texel indices, truncated
    // to whole numbers.
    const int y0 = static_cast<int>(h.uvMin.y * h.texture->height()),
              y1 = static_cast<int>(h.uvMax.y * h.texture->height());
    float best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) best = std::max(best, h.texture->pixel(x, y).a);
    EXPECT_GT(best, 0.9f);
    // Red is full even at the corner texel: the glyph's shape is carried by alpha alone, leaving
    // the colour to the quad.
    EXPECT_EQ(h.texture->pixel(x0, y0).r, 1.0f);
    // A 24-unit "H" is about 17 pixels tall on a 1280x720 screen.
    EXPECT_NEAR(h.max.y - h.min.y, 17, 3);
}

TEST_F(TextTest, AlignmentPlacesTheTextInsideItsRect) {
    struct Case {
        TextAnchor anchor;
        bool left, right, top, bottom;  // which edges the text hugs
    };
    // "Score" is far smaller than the rectangle, so centred text comes near none of the edges.
    const Case cases[] = {
        {TextAnchor::UpperLeft, true, false, true, false},
        {TextAnchor::MiddleCenter, false, false, false, false},
        {TextAnchor::LowerRight, false, true, false, true},
    };
    Text* t = label("Score");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        t->setAlignment(c.anchor);
        const Rect b = bounds(draw());
        EXPECT_GE(b.min.x, 100);
        EXPECT_LE(b.max.x, 500);
        EXPECT_GE(b.min.y, 100);
        EXPECT_LE(b.max.y, 200);
        // Comparing with == checks both directions: text must be near the edges it hugs and away
        // from the others.
        EXPECT_EQ(b.min.x - 100 < 5, c.left);
        EXPECT_EQ(500 - b.max.x < 5, c.right);
        EXPECT_EQ(b.min.y - 100 < 10, c.top);
        EXPECT_EQ(200 - b.max.y < 10, c.bottom);
    }
}

TEST_F(TextTest, RichTextColoursGlyphsAndSizeTagsMakeThemLarger) {
    Text* t = label("a<color=#00ff00>a</color><size=48>a</size>");
    t->setColor(Color(1, 0, 0));
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 3u);
    EXPECT_EQ(list.quads[0].color, Color(1, 0, 0));
    // The tag's colour replaces the label's red. Multiplying the two would give black.
    EXPECT_EQ(list.quads[1].color, Color(0, 1, 0));
    const float small = list.quads[0].max.y - list.quads[0].min.y;
    const float big = list.quads[2].max.y - list.quads[2].min.y;
    // 48 against the default 24 is a ratio of 2.
    EXPECT_NEAR(big / small, 2, 0.25f);
    // Bold glyphs come from the bold face: a wider "a".
    t->setText("<b>a</b>a");
    const UiDrawList b = draw();
    ASSERT_EQ(b.quads.size(), 2u);
    EXPECT_GT(b.quads[0].max.x - b.quads[0].min.x, b.quads[1].max.x - b.quads[1].min.x);
}

TEST_F(TextTest, LongTextWrapsAtSpacesWithinTheRectWidth) {
    Text* t = label("the quick brown fox jumps over the lazy dog again and again");
    const Rect wrapped = bounds(draw());
    EXPECT_LE(wrapped.max.x, 500);
    // A single line at size 24 would stay well below 40 pixels.
    EXPECT_GT(wrapped.height(), 40);  // more than one line
    t->setWrap(false);
    EXPECT_GT(bounds(draw()).max.x, 500);
    EXPECT_GT(t->preferredSize().x, 400);
}

TEST_F(TextTest, SetTextAndSetColorShowOnTheNextDraw) {
    Text* t = label("12 pts You");
    EXPECT_EQ(draw().quads.size(), 8u);  // spaces draw nothing
    t->setText("1 pt");
    t->setColor(Color(0, 0, 1));
    const UiDrawList list = draw();
    EXPECT_EQ(list.quads.size(), 3u);
    EXPECT_EQ(list.quads[0].color, Color(0, 0, 1));
}

TEST_F(TextTest, TextScalesWithTheScreen) {
    label("H");
    const float at720 = draw().quads[0].max.y - draw().quads[0].min.y;
    // Twice the 1280x720 base in both directions, so the glyph should be about twice as tall.
    ui.setScreenSizeOverride(Vec2(2560, 1440));
    const float at1440 = draw().quads[0].max.y - draw().quads[0].min.y;
    EXPECT_NEAR(at1440 / at720, 2, 0.15f);
}

}  // namespace
}  // namespace ls::testing
