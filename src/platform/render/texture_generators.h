#pragma once
// Textures for the city, made in code so no picture files are needed. Every generator is
// deterministic for its arguments (the seed included) and returns a new texture.

#include <cstdint>

#include "platform/render/texture.h"

namespace ls::textures {

struct BuildingWindowsDef {
    int width = 128, height = 256;
    int columns = 4, rows = 8;  // windows across and up one repeat
    Color wall{0.55f, 0.52f, 0.48f};
    Color window{0.18f, 0.24f, 0.32f};
    Color litWindow{0.95f, 0.85f, 0.55f};
    float litFraction = 0.25f;  // share of windows that are lit
    float frame = 0.2f;         // wall margin around each window, as a share of its cell
    std::uint32_t seed = 1;
};
// A facade: a grid of windows in a wall, some lit.
TexturePtr buildingWindows(const BuildingWindowsDef& def = {});

struct RoadMarkingsDef {
    int width = 128, height = 128;
    Color asphalt{0.2f, 0.2f, 0.22f};
    Color line{0.95f, 0.95f, 0.9f};
    Color edge{0.95f, 0.8f, 0.2f};
    float lineWidth = 0.04f;    // centre dashes, as a share of the width
    float dashFraction = 0.5f;  // share of the length that is painted
    float edgeWidth = 0.03f;    // side lines; 0 for none
};
// A road tile running along v: asphalt with dashed centre line and solid edges.
TexturePtr roadMarkings(const RoadMarkingsDef& def = {});

// Stripes across u: `count` pairs of a and b. `vertical` stripes run along v.
TexturePtr stripes(int width, int height, int count, Color a, Color b, bool vertical = true);
// A checkerboard of `cells` x `cells` squares.
TexturePtr checker(int width, int height, int cells, Color a, Color b);
// Smooth value noise between a and b with `octaves` layers of detail, tiling.
TexturePtr noise(int width, int height, Color a, Color b, float scale = 8, int octaves = 3,
                 std::uint32_t seed = 1);

}  // namespace ls::textures
