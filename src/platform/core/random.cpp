/*
 * Expands a seed into four state words, steps them once per draw and maps the raw bits to integers
 * and floats. All the mappings share one sequence, so an extra draw anywhere shifts the results
 * that follow.
 */
#include "platform/core/random.h"

namespace ls {

namespace {
std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::setSeed(std::uint64_t seed) {
    // The helper advances seed by reference, so the four words differ; an all-zero state, which
    // would yield zeros forever, cannot arise even from seed 0.
    for (auto& s : s_) s = splitmix64(seed);
}

std::uint64_t Random::nextU64() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // Lemire's multiply-and-reject: unbiased, and independent of any library's distribution.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    std::uint64_t x = nextU64() >> 32;
    std::uint64_t m = x * span;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span. For span 6 it is 4: rejecting low values 0 to 3 leaves a multiple
        // of 6 draws.
        const std::uint32_t threshold = static_cast<std::uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            x = nextU64() >> 32;
            m = x * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(lo + static_cast<std::int64_t>(m >> 32));
}

float Random::value() {
    // 24 bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    return static_cast<float>(nextU64() >> 40) / 16777215.0f;
}

float Random::range(float lo, float hi) {
    if (!(hi > lo)) return lo;
    float v = lo + (hi - lo) * value();
    // Rounding can carry the sum just past hi.
    return v > hi ? hi : v;
}

}  // namespace ls
