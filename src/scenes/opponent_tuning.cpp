#include "scenes/opponent_tuning.h"

#include <algorithm>

namespace lodestone {

OpponentTuning opponentTuning(int rank) {
    const OpponentTuning standard;
    // A first match: rivals no quicker than the player's magnet at the same size, that notice
    // metal only close by and so do not sweep the city from the first second.
    const OpponentTuning gentle{6.5f, 12, 4, 8, 0.35f};
    // A Master's rivals: much quicker, turning sharply and looking close by, so they take what is
    // near instead of crossing the city for what they saw first.
    const OpponentTuning sharp{36, 100, 16, 16, 0.1f};
    auto mix = [](const OpponentTuning& a, const OpponentTuning& b, float t) {
        auto at = [t](float x, float y) { return x + (y - x) * t; };
        return OpponentTuning{at(a.maxVelocity, b.maxVelocity), at(a.maxAcceleration, b.maxAcceleration),
                              at(a.turnSpeed, b.turnSpeed), at(a.sensorRadius, b.sensorRadius),
                              at(a.wanderRate, b.wanderRate)};
    };
    const int r = std::clamp(rank, 0, kFullStrengthRank);
    if (r <= kStandardRank) return mix(gentle, standard, static_cast<float>(r) / kStandardRank);
    return mix(standard, sharp, static_cast<float>(r - kStandardRank) / (kFullStrengthRank - kStandardRank));
}

}  // namespace lodestone
