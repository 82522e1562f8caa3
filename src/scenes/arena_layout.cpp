#include "scenes/arena_layout.h"

#include <cmath>

#include "platform/physics/layer_mask.h"
#include "platform/physics/physics_world.h"

namespace lodestone::arena_layout {

void defineLayers() {
    ls::LayerMask::define(kBuildingLayer, "Building");
    ls::LayerMask::define(kMetalLayer, "Metal");
    ls::LayerMask::define(kMagnetLayer, "Magnet");
    ls::LayerMask::define(kGroundLayer, "Ground");
    ls::LayerMask::define(kSensorLayer, "Sensor");
    ls::LayerMask::define(kPlayerLayer, "Player");
}

// The loop covers unnamed layer numbers too, so a layer added later stays unseen by sensors until
// it joins the condition.
void applyCollisionMatrix(ls::PhysicsWorld& world) {
    // An opponent's sensor only ever looks for loose metal and other opponents, and anything it
    // could attract (buildings become metal late in a match); what it overlaps besides (the ground,
    // walls, props, the player, other sensors) reaches no rule on either side.
    for (int layer = 0; layer < ls::LayerMask::kLayerCount; ++layer)
        if (layer != kMetalLayer && layer != kMagnetLayer && layer != kBuildingLayer)
            world.ignoreLayerCollision(kSensorLayer, layer);
}

namespace {
bool inPark(ls::Vec2 p, float margin) {
    return std::abs(p.x - kPark.x) < kParkSize.x / 2 + margin &&
           std::abs(p.y - kPark.y) < kParkSize.y / 2 + margin;
}
// Must not be called while buildingLots is still filling its static list, as it reads that same
// list.
bool inLot(ls::Vec2 p, float margin) {
    for (const Lot& l : buildingLots())
        if (std::abs(p.x - l.centre.x) < l.size.x / 2 + margin &&
            std::abs(p.y - l.centre.y) < l.size.z / 2 + margin)
            return true;
    return false;
}
}  // namespace

const std::vector<Lot>& buildingLots() {
    static const std::vector<Lot> lots = [] {
        std::vector<Lot> out;
        ls::Random rng(1931);
        const float blockInner = 60 - kRoadWidth - 8;  // pavement on every side
        // Magnets start and come back on the points of a 10 m grid. Every tower stands inside one
        // 10 m column between two grid lines, so no start is inside a building and the camera,
        // straight behind the magnet, always looks down the street between two towers. Two columns
        // of four are built on, never side by side, so a big magnet still fits between them.
        const int columns[][2] = {{0, 2}, {1, 3}, {0, 3}};
        for (std::size_t i = 0; i + 1 < std::size(kRoadsX); ++i)
            for (std::size_t j = 0; j + 1 < std::size(kRoadsZ); ++j) {
                const ls::Vec2 c{(kRoadsX[i] + kRoadsX[i + 1]) / 2, (kRoadsZ[j] + kRoadsZ[j + 1]) / 2};
                if (inPark(c, 0)) continue;
                const auto& pick = columns[rng.range(0, static_cast<int>(std::size(columns)))];
                for (int column : pick) {
                    const float x = c.x - 15 + 10.0f * static_cast<float>(column);
                    const float width = rng.range(5.5f, 7.5f);
                    // Deep towers, some split in two along the street.
                    const bool pair = rng.range(0, 3) == 0;
                    const float depth = pair ? blockInner / 2 - 2 : rng.range(18.0f, blockInner);
                    for (int k = 0; k < (pair ? 2 : 1); ++k) {
                        const float z = pair ? c.y + (k == 0 ? -1.0f : 1.0f) * blockInner / 4 : c.y;
                        out.push_back({{x, z}, {width, rng.range(10.0f, 38.0f), depth}});
                    }
                }
            }
        return out;
    }();
    return lots;
}

bool coversSpawnPoint(const Lot& lot, float margin) {
    const float x0 = lot.centre.x - lot.size.x / 2 - margin, x1 = lot.centre.x + lot.size.x / 2 + margin;
    const float z0 = lot.centre.y - lot.size.z / 2 - margin, z1 = lot.centre.y + lot.size.z / 2 + margin;
    const bool xLine = std::floor(x1 / 10) * 10 >= x0;
    const bool zLine = std::floor(z1 / 10) * 10 >= z0;
    return xLine && zLine;
}

// Returns the last of 64 tries even if it is blocked, so the search always ends. A clearance of
// 3.9 keeps the point 2.95 from lots and 1.95 from the park.
ls::Vec2 freeSpot(ls::Random& rng, float clearance) {
    ls::Vec2 p{0, 0};
    for (int tries = 0; tries < 64; ++tries) {
        p = {rng.range(kCityMin.x + 4, kCityMax.x - 4), rng.range(kCityMin.y + 4, kCityMax.y - 4)};
        if (!inLot(p, clearance / 2 + 1) && !inPark(p, clearance / 2)) return p;
    }
    return p;
}

std::vector<ls::Vec2> parkSpots(ls::Random& rng, int count) {
    std::vector<ls::Vec2> out;
    for (int i = 0; i < count; ++i)
        out.push_back({kPark.x + rng.range(-kParkSize.x / 2 + 3, kParkSize.x / 2 - 3),
                       kPark.y + rng.range(-kParkSize.y / 2 + 3, kParkSize.y / 2 - 3)});
    return out;
}

std::vector<ls::Vec2> parkEdge(ls::Random& rng, int count) {
    std::vector<ls::Vec2> out;
    for (int i = 0; i < count; ++i) {
        const float t = rng.range(-kParkSize.x / 2 + 3, kParkSize.x / 2 - 3);
        // The index modulo 4 picks the sides in turn: +z, -z, +x, -x, each 25.5 from the centre.
        // Sharing one distance between both axes relies on a square park.
        const float edge = (i % 2 == 0 ? 1.0f : -1.0f) * (kParkSize.y / 2 + 2.5f);
        out.push_back(i % 4 < 2 ? ls::Vec2{kPark.x + t, kPark.y + edge}
                                : ls::Vec2{kPark.x + edge, kPark.y + t});
    }
    return out;
}

std::vector<ls::Vec2> kerbSpots(ls::Random& rng, int count) {
    std::vector<ls::Vec2> out;
    for (int i = 0; i < count; ++i) {
        // Gives -7 or 7 from the road's middle, 1 beyond its edge.
        const float side = (rng.range(0, 2) == 0 ? -1.0f : 1.0f) * (kRoadWidth / 2 + 1);
        if (i % 2 == 0) {
            const float x =
                kRoadsX[static_cast<std::size_t>(rng.range(0, static_cast<int>(std::size(kRoadsX))))];
            out.push_back({x + side, rng.range(kCityMin.y + 5, kCityMax.y - 5)});
        } else {
            const float z =
                kRoadsZ[static_cast<std::size_t>(rng.range(0, static_cast<int>(std::size(kRoadsZ))))];
            out.push_back({rng.range(kCityMin.x + 5, kCityMax.x - 5), z + side});
        }
    }
    return out;
}

}  // namespace lodestone::arena_layout
