#pragma once
// Textures made in code so no picture files are needed. Every generator is
// deterministic for its arguments (the seed included) and returns a new texture.

#include <cstdint>

#include "platform/render/texture.h"

namespace ls::textures {

// A new texture of `width` x `height` whose every pixel is colourAt(u, v, x, y), u and v taken at
// the pixel's centre in 0..1: the base of the generators here and of the game's own. It is painted
// when first used, so colourAt holds copies of what it reads, never references to the caller's.
template <class F>
TexturePtr fill(int width, int height, const char* name, F colourAt) {
    return std::make_shared<Texture>(width, height, name, [colourAt = std::move(colourAt)](Texture& t) {
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x)
                t.setPixel(x, y,
                           colourAt((static_cast<float>(x) + 0.5f) / static_cast<float>(t.width()),
                                    (static_cast<float>(y) + 0.5f) / static_cast<float>(t.height()), x, y));
    });
}
// A value in 0..1 that repeats exactly for its cell and seed on every compiler.
float hash01(std::uint32_t a, std::uint32_t b, std::uint32_t seed);
// From a (t = 0) to b (t = 1), alpha included.
Color mix(Color a, Color b, float t);

// Stripes across u: `count` pairs of a and b. `vertical` stripes run along v.
TexturePtr stripes(int width, int height, int count, Color a, Color b, bool vertical = true);
// A checkerboard of `cells` x `cells` squares.
TexturePtr checker(int width, int height, int cells, Color a, Color b);
// Smooth value noise between a and b with `octaves` layers of detail, tiling.
TexturePtr noise(int width, int height, Color a, Color b, float scale = 8, int octaves = 3,
                 std::uint32_t seed = 1);

}  // namespace ls::textures
