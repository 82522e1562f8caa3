// The rounded panel texture: every pixel's coverage is the one its centre's distance outside the
// rounded rectangle gives, at the straight edges, in the corners and across the middle.
#include "scenes/screen_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/render/texture.h"

namespace lodestone::screen {
namespace {

// The coverage worked out pixel by pixel, the way the texture is defined.
std::uint8_t expectedAlpha(int x, int y, int w, int h, float r) {
    const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
    const float dx = std::max({r - cx, cx - (static_cast<float>(w) - r), 0.0f});
    const float dy = std::max({r - cy, cy - (static_cast<float>(h) - r), 0.0f});
    const float a = std::clamp(0.5f - (std::sqrt(dx * dx + dy * dy) - r), 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(a * 255));
}

TEST(ScreenKit, ARoundedPanelsCoverageIsTheDistanceAtEachPixelsCentre) {
    const struct {
        ls::Vec2 size;
        float radius;
    } cases[] = {
        {{200, 80}, 0},      // square corners
        {{200, 80}, 0.6f},   // under half a pixel once halved: even the middle is not fully covered
        {{310, 250}, 16},    // a HUD panel
        {{180, 64}, 64},     // ends fully round
        {{37, 91}, 9.3f},    // odd sizes, a radius off the pixel grid
        {{1920, 1080}, 28},  // a full-screen panel
    };
    for (const auto& c : cases) {
        ls::TexturePtr t = roundedRectTexture(c.size, c.radius);
        const int w = t->width(), h = t->height();
        const float r = std::clamp(c.radius * 0.5f, 0.0f, static_cast<float>(std::min(w, h)) * 0.5f);
        const auto& px = t->pixels();
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4;
                wrong += px[at] != 255 || px[at + 1] != 255 || px[at + 2] != 255 ||
                         px[at + 3] != expectedAlpha(x, y, w, h, r);
            }
        EXPECT_EQ(wrong, 0) << c.size.x << "x" << c.size.y << " radius " << c.radius;
    }
}

}  // namespace
}  // namespace lodestone::screen
