#pragma once
// The show-sequence records of the ad mediator.

#include <cstdint>
#include <vector>

namespace lodestone {

enum class AdNetwork : std::int32_t {
    EMPTY = 0,
    ADMOBINTERSTITIAL = 1,
    TRUMININTERSTITIAL = 2,
    ADMOBREWARDEDVIDEO = 3,
    UnityVideo = 4,
    UnityRewardedVideo = 5,
    FBInterstitial = 6,
    FBRewardedVideo = 7,
};

struct AdSequence {
    int count = 0;
    std::vector<AdNetwork> adSequence;
    bool skipFirst = true;
    bool isFirst = true;

    int Count() const { return count; }
    void Count(int c) { count = c; }
    // True on the first read of the run only.
    bool IsFirst() {
        const bool first = isFirst;
        isFirst = false;
        return first;
    }
};

}  // namespace lodestone
