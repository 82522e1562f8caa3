#pragma once
// The engine's random generator: xoshiro256** seeded through splitmix64, with its own mappings to
// ranges, so a seed gives the same sequence on every compiler and standard library.

#include <cstdint>

namespace ls {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(std::uint64_t seed);

    std::uint64_t nextU64();
    // An integer in [lo, hi): the upper bound is excluded. Gives lo when hi <= lo.
    int range(int lo, int hi);
    // A float in [lo, hi], both ends included. Gives lo when hi <= lo.
    float range(float lo, float hi);
    // A float in [0, 1], both ends included.
    float value();

private:
    std::uint64_t s_[4];
};

}  // namespace ls
