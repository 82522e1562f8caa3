#pragma once
// Image: a coloured rectangle, optionally textured with a sprite (a region of a texture), that can
// be partly filled (health bars, cooldowns). A panel is an Image. RawImage: a whole texture (or a
// uv sub-rectangle of it) tinted by a colour, for pictures made or downloaded at run time.

#include "platform/render/texture.h"
#include "platform/ui/ui_element.h"

namespace ls {

// A region of a texture, in uv (v = 0 at the top row).
struct Sprite {
    TexturePtr texture;
    Vec2 uvMin{0, 0}, uvMax{1, 1};
    // The pixel rectangle (x, y from the top left, w, h) of `texture`; null texture gives an
    // empty sprite.
    static Sprite region(TexturePtr texture, int x, int y, int w, int h);
    explicit operator bool() const { return texture != nullptr; }
};

// The quad an Image draws over `rect` (screen pixels) when wholly filled: a plain colour, or the
// sprite tinted by it. For drawing outside a canvas (the ad stand-ins' overlay).
UiQuad imageQuad(const Rect& rect, Color color, const Sprite& sprite = {});

enum class FillMethod { Horizontal, Vertical };
// Where a partial fill starts.
enum class FillOrigin { LeftOrBottom, RightOrTop };

class Image : public Graphic {
public:
    const Sprite& sprite() const { return sprite_; }
    void setSprite(Sprite s) { sprite_ = std::move(s); }
    // The whole texture as the sprite (null: plain colour).
    void setTexture(TexturePtr t) { sprite_ = Sprite{std::move(t)}; }

    float fillAmount() const { return fill_; }
    // Clamped to 0..1; 0 draws nothing.
    void setFillAmount(float f) { fill_ = clamp01(f); }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    FillOrigin fillOrigin() const { return fillOrigin_; }
    void setFillOrigin(FillOrigin o) { fillOrigin_ = o; }

    std::string_view typeName() const override { return "Image"; }

protected:
    void populate(UiDrawList& out, const UiNode& node) override;

private:
    Sprite sprite_;
    float fill_ = 1;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    FillOrigin fillOrigin_ = FillOrigin::LeftOrBottom;
};

using Panel = Image;

class RawImage : public Graphic {
public:
    const TexturePtr& texture() const { return texture_; }
    // Null draws the plain colour.
    void setTexture(TexturePtr t) { texture_ = std::move(t); }
    // The part of the texture shown, in uv (v = 0 at the top row); default the whole of it.
    Rect uvRect() const { return uvRect_; }
    void setUvRect(Rect r) { uvRect_ = r; }

    std::string_view typeName() const override { return "RawImage"; }

protected:
    void populate(UiDrawList& out, const UiNode& node) override;

private:
    TexturePtr texture_;
    Rect uvRect_{{0, 0}, {1, 1}};
};

}  // namespace ls
