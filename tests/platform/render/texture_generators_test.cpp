#include "platform/render/texture_generators.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace ls {
namespace {

// The default tolerance of 0.02 is about five steps of a 0 to 255 channel, enough for rounding to
// bytes. Alpha has to match too.
bool near(Color a, Color b, float tol = 0.02f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

const Color kRed(1, 0, 0), kBlue(0, 0, 1);

TEST(TextureGenerators, CheckerAlternatesCells) {
    // Four cells over 64 pixels are 16 pixels each. Pixel (20, 0) is in cell (1, 0), an odd sum
    // and so blue; (20, 20) is in (1, 1) and (63, 63) in (3, 3), both even and so red.
    auto t = textures::checker(64, 64, 4, kRed, kBlue);
    EXPECT_TRUE(near(t->pixel(0, 0), kRed));
    EXPECT_TRUE(near(t->pixel(20, 0), kBlue));
    EXPECT_TRUE(near(t->pixel(20, 20), kRed));
    EXPECT_TRUE(near(t->pixel(63, 63), kRed));
}

TEST(TextureGenerators, StripesRunTheWayAsked) {
    // The count is of red and blue pairs: 2 pairs over 40 pixels give bands of 10, so x = 2 is red
    // and x = 12 already blue.
    auto v = textures::stripes(40, 40, 2, kRed, kBlue, true);
    EXPECT_TRUE(near(v->pixel(2, 0), kRed));
    EXPECT_TRUE(near(v->pixel(12, 0), kBlue));
    EXPECT_TRUE(near(v->pixel(12, 39), kBlue)) << "vertical stripes are constant down a column";
    auto h = textures::stripes(40, 40, 2, kRed, kBlue, false);
    EXPECT_TRUE(near(h->pixel(39, 2), kRed));
    EXPECT_TRUE(near(h->pixel(0, 12), kBlue));
}

TEST(TextureGenerators, NoiseStaysBetweenItsColoursAndTiles) {
    auto t = textures::noise(64, 64, Color(0, 0, 0), Color(1, 1, 1), 4, 3, 9);
    float lo = 1, hi = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            lo = std::min(lo, t->pixel(x, y).r);
            hi = std::max(hi, t->pixel(x, y).r);
        }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.2f) << "flat noise";
    // Tiling: the left and right columns are close neighbours.
    float seam = 0;
    // Takes the worst row, so one visible step at the wrap is enough to fail.
    for (int y = 0; y < 64; ++y) seam = std::max(seam, std::abs(t->pixel(0, y).r - t->pixel(63, y).r));
    EXPECT_LT(seam, 0.25f);
}

TEST(TextureGenerators, PaintedOnFirstUseAsIfPaintedWhenMade) {
    Engine engine(EngineSettings{.visuals = false});  // draws nothing: made textures wait
    auto t = textures::checker(8, 8, 2, kRed, kBlue);
    const Texture before = *t;  // copied while still unpainted
    // An edit before any read lands on the painted pixels, not under them.
    t->setPixel(0, 0, Color(0, 1, 0));
    EXPECT_TRUE(near(t->pixel(0, 0), Color(0, 1, 0)));
    EXPECT_TRUE(near(t->pixel(7, 0), kBlue));
    EXPECT_TRUE(near(t->pixel(7, 7), kRed));
    // The copy paints on its own, and the raw bytes the renderer uploads are the painted ones.
    ASSERT_EQ(before.pixels().size(), 8u * 8u * 4u);
    EXPECT_TRUE(near(before.pixel(0, 0), kRed));
    EXPECT_EQ(before.pixels()[(7 * 8 + 7) * 4 + 0], 255) << "red channel of a red cell";
    EXPECT_EQ(before.pixels()[7 * 4 + 2], 255) << "blue channel of a blue cell";
    // A window opening paints what still waits; it then reads the same.
    auto waiting = textures::checker(8, 8, 2, kRed, kBlue);
    Texture::paintAllWaiting();
    EXPECT_EQ(waiting->pixels(), before.pixels());
}

}  // namespace
}  // namespace ls
