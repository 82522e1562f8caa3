/*
 * Builds the quads for plain, sprite and raw-texture rectangles and appends them to the draw list.
 * Both populate methods add nothing when the colour is fully transparent; Image starts from the
 * full quad and trims it for a partial fill.
 */
#include "platform/ui/image.h"

namespace ls {

Sprite Sprite::region(TexturePtr texture, int x, int y, int w, int h) {
    if (!texture) return {};
    // The size is read before the move below empties texture. A 32 x 32 region at (64, 0) of a 256
    // x 128 texture gives uvMin (0.25, 0) and uvMax (0.375, 0.25).
    const Vec2 size(static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    Sprite s{std::move(texture)};
    s.uvMin = Vec2(static_cast<float>(x), static_cast<float>(y)) / size;
    s.uvMax = Vec2(static_cast<float>(x + w), static_cast<float>(y + h)) / size;
    return s;
}

UiQuad imageQuad(const Rect& rect, Color color, const Sprite& sprite) {
    UiQuad q;
    q.color = color;
    q.min = rect.min;
    q.max = rect.max;
    q.uvMin = sprite.uvMin;
    q.uvMax = sprite.uvMax;
    q.texture = sprite.texture.get();
    return q;
}

void Image::populate(UiDrawList& out, const UiNode& node) {
    UiQuad q = imageQuad(node.rect, drawColor(color_, node), sprite_);
    if (q.color.a <= 0 || fill_ <= 0) return;
    if (fill_ < 1) {
        // Screen y grows downwards, so "bottom" is the max side; v grows downwards too.
        const bool fromStart = fillOrigin_ == FillOrigin::LeftOrBottom;
        if (fillMethod_ == FillMethod::Horizontal) {
            // Position and uv shrink by the same fraction, so the picture is cut off rather than
            // squeezed: x 100..300 with u 0..1 at fill 0.25 becomes 100..150 and 0..0.25 from the
            // left.
            const float w = (q.max.x - q.min.x) * fill_, u = (q.uvMax.x - q.uvMin.x) * fill_;
            if (fromStart) {
                q.max.x = q.min.x + w, q.uvMax.x = q.uvMin.x + u;
            } else {
                q.min.x = q.max.x - w, q.uvMin.x = q.uvMax.x - u;
            }
        } else {
            const float h = (q.max.y - q.min.y) * fill_, v = (q.uvMax.y - q.uvMin.y) * fill_;
            if (fromStart) {
                q.min.y = q.max.y - h, q.uvMin.y = q.uvMax.y - v;
            } else {
                q.max.y = q.min.y + h, q.uvMax.y = q.uvMin.y + v;
            }
        }
    }
    out.quads.push_back(q);
}

void RawImage::populate(UiDrawList& out, const UiNode& node) {
    UiQuad q;
    q.color = drawColor(color_, node);
    if (q.color.a <= 0) return;
    q.min = node.rect.min;
    q.max = node.rect.max;
    q.uvMin = uvRect_.min;
    q.uvMax = uvRect_.max;
    q.texture = texture_.get();
    out.quads.push_back(q);
}

}  // namespace ls
