#pragma once
// What the UI hands the renderer each frame: textured, tinted quads in screen pixels (origin top
// left, y down), already in drawing order (lowest canvas sorting order first). The renderer draws
// them after the 3D scene with alpha blending and no depth test.

#include <vector>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace ls {

struct UiQuad {
    Vec2 min{0}, max{0};            // pixel rectangle
    Vec2 uvMin{0, 0}, uvMax{1, 1};  // texture coordinates, v = 0 at the top row
    Color color = Color::white();   // multiplies the texture
    Texture* texture = nullptr;     // null: plain colour
    // Optional clip rectangle in pixels (scroll areas, fill amounts); empty when max <= min.
    Vec2 clipMin{0}, clipMax{0};
};

struct UiDrawList {
    std::vector<UiQuad> quads;
    void clear() { quads.clear(); }
};

}  // namespace ls
