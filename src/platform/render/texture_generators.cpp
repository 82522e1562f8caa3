/*
 * Builds patterned textures by handing fill() a function from texture coordinates to a colour.
 * Painting may happen long after the generator returns, so the lambdas capture their arguments by
 * value. The randomness comes from hash01 alone, which keeps the noise repeatable for a seed.
 */
#include "platform/render/texture_generators.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ls::textures {

namespace {

// A small integer hash: generators must repeat exactly for a seed on every compiler.
std::uint32_t hash(std::uint32_t x) {
    // Shifts fold high bits into low ones and the odd multipliers carry low bits upward. Each step
    // can be undone, so different inputs never share a result.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

// Hashing in a chain makes the order of a and b matter. The low 24 bits fit a float exactly, and
// the largest, 16777215, gives exactly 1.
float hash01(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    return static_cast<float>(hash(a * 73856093U ^ hash(b * 19349663U ^ hash(seed))) & 0xffffff) /
           16777215.0f;
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

TexturePtr stripes(int width, int height, int count, Color a, Color b, bool vertical) {
    count = std::max(1, count);
    return fill(width, height, "Stripes", [=](float u, float v, int, int) {
        const float s = (vertical ? u : v) * static_cast<float>(count);
        // With count 4, u = 0.3 gives s = 1.2, fraction 0.2, so a; u = 0.4 gives 1.6, so b.
        return s - std::floor(s) < 0.5f ? a : b;
    });
}

TexturePtr checker(int width, int height, int cells, Color a, Color b) {
    cells = std::max(1, cells);
    return fill(width, height, "Checker", [=](float u, float v, int, int) {
        const int cx = static_cast<int>(u * static_cast<float>(cells)),
                  cy = static_cast<int>(v * static_cast<float>(cells));
        return (cx + cy) % 2 == 0 ? a : b;
    });
}

TexturePtr noise(int width, int height, Color a, Color b, float scale, int octaves, std::uint32_t seed) {
    octaves = std::clamp(octaves, 1, 8);
    const int base = std::max(1, static_cast<int>(std::round(scale)));
    auto lattice = [seed](int x, int y, int period, int octave) {
        // Wrapping makes the noise tile: with period 8, the corner at x = 8 reuses the value at 0.
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
        return hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                      seed + static_cast<std::uint32_t>(octave) * 977U);
    };
    return fill(width, height, "Noise", [=](float u, float v, int, int) {
        float sum = 0, amp = 1, total = 0;
        for (int o = 0; o < octaves; ++o) {
            const int period = base << o;
            const float fx = u * static_cast<float>(period), fy = v * static_cast<float>(period);
            const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
            float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
            // Smoothstep flattens the slope at lattice points, hiding the grid: 0.25 becomes
            // 0.15625.
            tx = tx * tx * (3 - 2 * tx);
            ty = ty * ty * (3 - 2 * ty);
            const float top = lattice(x0, y0, period, o) * (1 - tx) + lattice(x0 + 1, y0, period, o) * tx;
            const float bottom =
                lattice(x0, y0 + 1, period, o) * (1 - tx) + lattice(x0 + 1, y0 + 1, period, o) * tx;
            sum += (top * (1 - ty) + bottom * ty) * amp;
            total += amp;
            amp *= 0.5f;
        }
        // Dividing by the summed weights keeps t in 0..1; three octaves weigh 1 + 0.5 + 0.25 =
        // 1.75.
        return mix(a, b, sum / total);
    });
}

}  // namespace ls::textures
