#pragma once
// The game's own shapes and textures made in code: the horseshoe magnet every player steers, and
// the city's facades and roads. Deterministic for their arguments (a facade's seed included).

#include <cstdint>

#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace lodestone::game_art {

// A U magnet lying in the x-z plane, its poles pointing +z: a bent bar of half-width `size`/2
// whose two tips (pole pieces) are pale grey vertex colour so a tinted material keeps them
// readable.
ls::MeshPtr horseshoeMagnet(float size = 1, float thickness = 0.25f, int segments = 16);

struct BuildingWindowsDef {
    int width = 128, height = 256;
    int columns = 4, rows = 8;  // windows across and up one repeat
    ls::Color wall{0.55f, 0.52f, 0.48f};
    ls::Color window{0.18f, 0.24f, 0.32f};
    ls::Color litWindow{0.95f, 0.85f, 0.55f};
    float litFraction = 0.25f;  // share of windows that are lit
    float frame = 0.2f;         // wall margin around each window, as a share of its cell
    std::uint32_t seed = 1;
};
// A facade: a grid of windows in a wall, some lit.
ls::TexturePtr buildingWindows(const BuildingWindowsDef& def = {});

struct RoadMarkingsDef {
    int width = 128, height = 128;
    ls::Color asphalt{0.2f, 0.2f, 0.22f};
    ls::Color line{0.95f, 0.95f, 0.9f};
    ls::Color edge{0.95f, 0.8f, 0.2f};
    float lineWidth = 0.04f;    // centre dashes, as a share of the width
    float dashFraction = 0.5f;  // share of the length that is painted
    float edgeWidth = 0.03f;    // side lines; 0 for none
};
// A road tile running along v: asphalt with dashed centre line and solid edges.
ls::TexturePtr roadMarkings(const RoadMarkingsDef& def = {});

}  // namespace lodestone::game_art
