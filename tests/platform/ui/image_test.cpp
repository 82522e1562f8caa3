/*
 * Checks the quads that images hand to the draw list. The tests set up image components on a
 * canvas, call draw() and compare the corners, uvs, texture and colour of the resulting quads.
 * Screen y and v both grow downwards here, so the top of an image has the smaller values.
 */
#include "platform/ui/image.h"

#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace ls::testing {
namespace {

using ImageTest = UiFixture;

// The fill trims position and uv by the same fraction, so the visible part of the texture is cut
// off, not squeezed. A quarter of the 200 wide image from the right is 50 wide: x runs from 250 to
// 300 and u from 0.75 to 1.
TEST_F(ImageTest, FillAmountCutsTheQuadAndItsUvsFromTheFillOrigin) {
    struct Case {
        const char* name;
        FillMethod method;
        FillOrigin origin;
        float amount;
        Vec2 min, max, uvMin, uvMax;
    };
    // The image covers (100, 100)-(300, 200) with the texture's whole uv range.
    const Case cases[] = {
        {"full", FillMethod::Horizontal, FillOrigin::LeftOrBottom, 1, {100, 100}, {300, 200}, {0, 0}, {1, 1}},
        {"half from the left",
         FillMethod::Horizontal,
         FillOrigin::LeftOrBottom,
         .5f,
         {100, 100},
         {200, 200},
         {0, 0},
         {.5f, 1}},
        {"quarter from the right",
         FillMethod::Horizontal,
         FillOrigin::RightOrTop,
         .25f,
         {250, 100},
         {300, 200},
         {.75f, 0},
         {1, 1}},
        {"half from the bottom",
         FillMethod::Vertical,
         FillOrigin::LeftOrBottom,
         .5f,
         {100, 150},
         {300, 200},
         {0, .5f},
         {1, 1}},
        {"half from the top",
         FillMethod::Vertical,
         FillOrigin::RightOrTop,
         .5f,
         {100, 100},
         {300, 150},
         {0, 0},
         {1, .5f}},
    };
    auto* img = panel("Bar", {100, 100}, {200, 100}, Color::white());
    img->setTexture(Texture::solid(Color::white()));
    // One image serves all cases, so each case sets method, origin and amount again and nothing
    // carries over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        img->setFillMethod(c.method);
        img->setFillOrigin(c.origin);
        img->setFillAmount(c.amount);
        const UiDrawList list = draw();
        ASSERT_EQ(list.quads.size(), 1u);
        const UiQuad& q = list.quads[0];
        EXPECT_EQ(q.min, c.min);
        EXPECT_EQ(q.max, c.max);
        EXPECT_EQ(q.uvMin, c.uvMin);
        EXPECT_EQ(q.uvMax, c.uvMax);
        EXPECT_EQ(q.texture, img->sprite().texture.get());
    }
    // Negative amounts clamp to 0, and an empty fill emits no quad at all instead of one with zero
    // width.
    img->setFillAmount(-1);
    EXPECT_EQ(img->fillAmount(), 0);
    EXPECT_TRUE(draw().quads.empty());
}

TEST_F(ImageTest, SpriteRegionAndRawImageUvRectReachTheQuad) {
    auto tex = std::make_shared<Texture>(200, 100);
    auto* img = panel("Icon", {0, 0}, {10, 10}, Color::white());
    // The region is x, y, width and height in pixels of the 200x100 texture: u runs from 50/200 =
    // 0.25 to 150/200 = 0.75, v from 25/100 = 0.25 to 75/100 = 0.75.
    img->setSprite(Sprite::region(tex, 50, 25, 100, 50));
    auto* raw = element("Picture", {0, 0}, {10, 10}).addComponent<RawImage>();
    raw->setTexture(tex);
    raw->setUvRect({{0.1f, 0.2f}, {0.3f, 0.4f}});
    raw->setColor(Color(0.5f, 0.5f, 0.5f));
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 2u);
    EXPECT_EQ(list.quads[0].uvMin, Vec2(0.25f, 0.25f));
    EXPECT_EQ(list.quads[0].uvMax, Vec2(0.75f, 0.75f));
    EXPECT_EQ(list.quads[1].texture, tex.get());
    EXPECT_EQ(list.quads[1].uvMin, Vec2(0.1f, 0.2f));
    EXPECT_EQ(list.quads[1].color, Color(0.5f, 0.5f, 0.5f));
    // Without a texture the raw image still draws its quad, just with a null texture.
    raw->setTexture(nullptr);
    EXPECT_EQ(draw().quads[1].texture, nullptr);
}

}  // namespace
}  // namespace ls::testing
