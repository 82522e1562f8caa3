/*
 * Checks the generated art by its properties instead of against stored pictures. The magnet mesh
 * is judged by its extent and vertex colours, and the road and facade textures by sampling pixels
 * at places worked out from their definitions. Colours are compared through a small tolerance,
 * except where two whole textures are compared.
 */
#include "scenes/game_art.h"

#include <gtest/gtest.h>

#include "platform/render/mesh_checks.h"

namespace lodestone::game_art {
namespace {

using ls::Color;

// The tolerance applies to each channel separately; 0.02 is about five steps of an 8-bit channel.
bool near(Color a, Color b, float tol = 0.02f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

TEST(GameArt, HorseshoeIsAClosedListOfValidTrianglesWithTheAskedExtent) {
    ls::expectValidMesh(*horseshoeMagnet(1, 0.2f), {-0.5f, -0.1f, -0.45f}, {0.5f, 0.1f, 0.45f}, "horseshoe");
}

TEST(GameArt, HorseshoePolesArePaleAndTheBodyTakesTheTint) {
    ls::MeshPtr m = horseshoeMagnet(1, 0.2f);
    int pole = 0, body = 0;
    // White counts as body because multiplying white by a tint gives the tint itself.
    for (const auto& v : m->vertices()) (v.color == ls::Color::white() ? body : pole)++;
    EXPECT_GT(pole, 0);
    EXPECT_GT(body, pole) << "most of the magnet should be tintable body";
    // Poles sit at the open end (+z).
    for (const auto& v : m->vertices()) {
        if (v.color != ls::Color::white()) {
            EXPECT_GT(v.position.z, 0.0f);
        }
    }
}

TEST(GameArt, RoadHasDashedCentreLineAndEdges) {
    RoadMarkingsDef d;
    auto t = roadMarkings(d);
    EXPECT_TRUE(near(t->pixel(64, 10), d.line)) << "centre dash at the start";
    EXPECT_FALSE(near(t->pixel(64, 100), d.line)) << "gap in the second half";
    EXPECT_TRUE(near(t->pixel(1, 64), d.edge));
    EXPECT_TRUE(near(t->pixel(126, 64), d.edge));
    EXPECT_TRUE(near(t->pixel(32, 64), d.asphalt, 0.05f));
}

TEST(GameArt, BuildingWindowsLightTheAskedShareAndRepeatForASeed) {
    BuildingWindowsDef d;
    d.columns = 10;
    d.rows = 10;
    d.width = d.height = 200;
    d.litFraction = 0.3f;
    auto t = buildingWindows(d);
    EXPECT_TRUE(near(t->pixel(0, 0), d.wall)) << "margins are wall";
    int lit = 0;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            // Ten panes across 200 pixels make cells of 20, so column 3, row 2 is sampled at (70,
            // 54).
            const Color p = t->pixel(c * 20 + 10, r * 20 + 14);  // lower middle of each pane
            lit += p.r > 0.7f ? 1 : 0;
        }
    // A share of 0.3 of 100 panes averages 30; the bounds leave room for chance.
    EXPECT_GT(lit, 15);
    EXPECT_LT(lit, 45);
    EXPECT_EQ(buildingWindows(d)->pixels(), t->pixels()) << "same seed, same facade";
    d.seed = 2;
    EXPECT_NE(buildingWindows(d)->pixels(), t->pixels());
}

}  // namespace
}  // namespace lodestone::game_art
