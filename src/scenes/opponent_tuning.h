#pragma once
// How the arena's opponents are set up for the player's rank: a Beginner meets slow, short-sighted
// rivals; the tuning rises rank by rank to the standard crowd at Platinum and on to a sharper one
// at Master, which keeps a strong player in a race.

namespace lodestone {

struct OpponentTuning {
    float maxVelocity = 15;
    float maxAcceleration = 36;
    float turnSpeed = 8;
    float sensorRadius = 20;  // at scale 1; the sensor grows with its magnet
    float wanderRate = 0.2f;
};

// The ranks at which the opponents play the standard tuning and their sharpest.
inline constexpr int kStandardRank = 10, kFullStrengthRank = 15;

// The tuning for a player of `rank` (negative counts as 0).
OpponentTuning opponentTuning(int rank);

}  // namespace lodestone
