#pragma once
// The arena's street plan: roads, blocks, building lots, the park, and where loose things may be
// put. Fixed for every match, so a player learns the city.

#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace ls {
class Engine;
class PhysicsWorld;
}  // namespace ls

namespace lodestone {
class GamePlayGUI;

// Builds the match HUD canvas with every label, panel and row list.
GamePlayGUI* buildArenaHud(ls::Engine& e);
}  // namespace lodestone

namespace lodestone::arena_layout {

inline constexpr int kBuildingLayer = 8, kMetalLayer = 9, kMagnetLayer = 10, kGroundLayer = 11,
                     kSensorLayer = 12, kPlayerLayer = 13;
void defineLayers();
// Keeps apart the layers whose pairs no rule ever looks at, so Bullet never pairs them.
void applyCollisionMatrix(ls::PhysicsWorld& world);

inline constexpr float kRoadsX[] = {-150, -90, -30, 30, 90, 150};
inline constexpr float kRoadsZ[] = {-180, -120, -60, 0, 60, 120, 180};
inline constexpr float kRoadWidth = 12;
// The radius of a magnet's pull at scale 1 (its trigger sphere).
inline constexpr float kPullRadius = 3.2f;
// The city inside its walls.
inline const ls::Vec2 kCityMin{-172, -202}, kCityMax{162, 192};
inline const ls::Vec2 kPark{-60, 30}, kParkSize{46, 46};

struct Lot {
    ls::Vec2 centre;  // x, z
    ls::Vec3 size;    // footprint x, height, footprint z
};
// The building lots, one or two per block, none in the park.
const std::vector<Lot>& buildingLots();
// Whether `lot`, grown by `margin` on every side, holds a point of the 10 m spawn grid.
bool coversSpawnPoint(const Lot& lot, float margin);

// A point on a street or pavement, clear of buildings and the park by `clearance`.
ls::Vec2 freeSpot(ls::Random& rng, float clearance);
std::vector<ls::Vec2> parkSpots(ls::Random& rng, int count);
std::vector<ls::Vec2> parkEdge(ls::Random& rng, int count);
// Points along the kerbs of the roads.
std::vector<ls::Vec2> kerbSpots(ls::Random& rng, int count);

}  // namespace lodestone::arena_layout
