/*
 * Makes small textures with each generator and checks single pixels at spots where the wanted
 * colour follows from the sizes passed in, so no reference images are needed. Colours are compared
 * with a small tolerance. The generators that draw at random are checked by bounds on the result,
 * and the windows also by making the same picture twice.
 */
#include "platform/render/texture_generators.h"

#include <gtest/gtest.h>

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

TEST(TextureGenerators, RoadHasDashedCentreLineAndEdges) {
    textures::RoadMarkingsDef d;
    auto t = textures::roadMarkings(d);
    EXPECT_TRUE(near(t->pixel(64, 10), d.line)) << "centre dash at the start";
    EXPECT_FALSE(near(t->pixel(64, 100), d.line)) << "gap in the second half";
    EXPECT_TRUE(near(t->pixel(1, 64), d.edge));
    EXPECT_TRUE(near(t->pixel(126, 64), d.edge));
    EXPECT_TRUE(near(t->pixel(32, 64), d.asphalt, 0.05f));
}

TEST(TextureGenerators, BuildingWindowsLightTheAskedShareAndRepeatForASeed) {
    textures::BuildingWindowsDef d;
    d.columns = 10;
    d.rows = 10;
    d.width = d.height = 200;
    d.litFraction = 0.3f;
    auto t = textures::buildingWindows(d);
    EXPECT_TRUE(near(t->pixel(0, 0), d.wall)) << "margins are wall";
    int lit = 0;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            // A 200 pixel side with 10 panes gives cells of 20 pixels, so the last sample is at
            // (190, 194), still inside.
            const Color p = t->pixel(c * 20 + 10, r * 20 + 14);  // lower middle of each pane
            lit += p.r > 0.7f ? 1 : 0;
        }
    // Of 100 panes about 30 should be lit at 0.3. The wide bounds leave room for the random draw.
    EXPECT_GT(lit, 15);
    EXPECT_LT(lit, 45);
    EXPECT_EQ(textures::buildingWindows(d)->pixels(), t->pixels()) << "same seed, same facade";
    d.seed = 2;
    EXPECT_NE(textures::buildingWindows(d)->pixels(), t->pixels());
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

}  // namespace
}  // namespace ls
