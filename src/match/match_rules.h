#pragma once
// The rules every magnet shares, the player's and the opponents': the spawn grid, the growth step,
// what a magnet may take or capture, what it lets go of when caught and how long it stays out, the
// level that opens the buildings, the match's mode.

#include <cstddef>
#include <string>
#include <vector>

#include "match/game_manager.h"
#include "platform/core/math.h"
#include "platform/core/random.h"

namespace ls {
class GameObject;
class ParticleEffect;
}  // namespace ls

namespace lodestone {

// Height of a magnet put on the spawn grid.
inline constexpr float kSpawnHeight = 2.04f;
// Once any magnet grows past this level the buildings become attractable; each building needs a
// level above it.
inline constexpr int kBuildingsLevel = 16;
// How long a size-up's growth takes.
inline constexpr float kGrowSeconds = 0.25f;
// How long a magnet caught in the timed match stays out, the player or an opponent.
inline constexpr float kRespawnSeconds = 5.0f;
// How long a bigger magnet's pull of a smaller one takes; the capture itself waits for contact.
inline constexpr float kPullSeconds = 0.25f;
// What a magnet carries after a physics step at the most: the oldest piece beyond goes.
inline constexpr std::size_t kCarriedKept = 2;

// Whether a magnet at `level` can take metal that needs `requiredLevel`.
inline bool canTake(int level, int requiredLevel) {
    return level >= requiredLevel;
}

// Whether a magnet at `level` pulls and captures one at `otherLevel`: only a smaller one, so equals
// leave each other alone.
inline bool canCapture(int level, int otherLevel) {
    return otherLevel < level;
}

// The report every magnet makes before its first frame, twice: the second sorts the board and fills
// the HUD's rows.
void joinLeaderboard(const std::string& name, float totalPoints);

// Room, made at the start, for what a magnet carries: every loose piece under `attach` (pieces
// put out of play stay there until they respawn) and the carried list.
void reserveForCarrying(ls::GameObject* attach, std::vector<ls::Ref<ls::GameObject>>& carried);
// One physics step's trim: past kCarriedKept, the oldest piece goes out of play.
void trimCarried(std::vector<ls::Ref<ls::GameObject>>& carried);

// A caught magnet lets go of what it carries: each piece out of play and off the magnet, in order;
// the metal's own return sends it home later.
void dropCarried(std::vector<ls::Ref<ls::GameObject>>& carried);

// At the return, whatever is still listed goes under the arena's container, out of play.
void parkCarried(std::vector<ls::Ref<ls::GameObject>>& carried);

// A point of the spawn grid at height y: x = 10a with a in -15..14 drawn first, then z = 10b
// with b in -18..17.
inline ls::Vec3 spawnGridPoint(ls::Random& rng, float y) {
    const int a = rng.range(-15, 15);
    const int b = rng.range(-18, 18);
    return {10.0f * static_cast<float>(a), y, 10.0f * static_cast<float>(b)};
}

// The next size threshold after `old`: a quarter more, in single precision, halves to even.
float nextThreshold(float old);

// The growth step of a magnet whose points reached its threshold: grows by `sizeIncreasedValue`
// (tweened), rises a little, widens its field, carries the excess points over and sets the next
// threshold. The caller adds what is its own (the player's event, the opponents' steering).
void growOneLevel(ls::GameObject& magnet, ls::ParticleEffect* field, float sizeIncreasedValue,
                  float& currentPoints, float& pointsNeedToUpgrade);

// Whether a magnet at `level` opens the buildings.
inline bool opensBuildings(int level) {
    return level > kBuildingsLevel;
}

// Whether this arena's match is the timed one (no manager: not).
inline bool isTimeBased() {
    auto* gm = GameManager::instance.get();
    return gm && gm->currentMode == GameMode::timeBase;
}

}  // namespace lodestone
