#pragma once
// RectTransform: where a UI element sits inside its parent's rectangle. Canvas units, x right and
// y up, anchor (0,0) at the parent's bottom left, as UI layouts are usually written; the draw list
// is later flipped to screen pixels (top-left origin). It registers itself as its object's planar
// layout, so local-x/y tweens move the anchored position.

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace ls {

struct Rect {
    Vec2 min{0}, max{0};
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Half-open on the max side, so two touching rectangles never both contain a point.
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
    bool operator==(const Rect&) const = default;
};

// A rectangle in some local frame and that frame's mapping to canvas space (canvas = offset +
// scale * local), accumulated down the hierarchy by layout.
struct LayoutFrame {
    Rect rect;
    Vec2 offset{0}, scale{1};
    Rect canvasRect() const { return {offset + scale * rect.min, offset + scale * rect.max}; }
};

class RectTransform final : public Component, public PlanarLayout {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const { return anchoredPosition_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setAnchorMin(Vec2 v) { anchorMin_ = v; }
    void setAnchorMax(Vec2 v) { anchorMax_ = v; }
    void setAnchors(Vec2 min, Vec2 max) { anchorMin_ = min, anchorMax_ = max; }
    void setPivot(Vec2 v) { pivot_ = v; }
    void setAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
    void setSizeDelta(Vec2 v) { sizeDelta_ = v; }
    // Anchors and pivot at one point with this size and offset: the common fixed-size element.
    void place(Vec2 anchorAndPivot, Vec2 anchoredPosition, Vec2 size);
    // Stretches over the parent with these insets (left/bottom, right/top) in canvas units.
    void stretch(Vec2 offsetMin = Vec2(0), Vec2 offsetMax = Vec2(0));

    // The rectangle in its own frame, relative to the pivot (min = -pivot * size), in canvas units.
    // Laid out against the parent now; a rect not under a canvas uses the reference resolution.
    Rect rect() const;
    // The rectangle in canvas units (y up), after every ancestor's local scale.
    Rect canvasRect() const;
    // The rectangle in screen pixels (top-left origin, y down), as drawn and hit-tested.
    Rect screenRect() const;

    // The child frame of `parent` for an element with transform `rt` (null: fills its parent).
    static LayoutFrame childFrame(const LayoutFrame& parent, const RectTransform* rt, Vec3 localScale);

    Vec2 planarPosition() const override { return anchoredPosition_; }
    void setPlanarPosition(Vec2 p) override { anchoredPosition_ = p; }

    void attached() override;
    void onDestroy() override;
    std::string_view typeName() const override { return "RectTransform"; }

private:
    // The frame of this element and the pixels-per-canvas-unit and screen height to map it.
    LayoutFrame frame(float* pixelsPerUnit, float* screenHeight) const;

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0, 0}, sizeDelta_{100, 100};
};

}  // namespace ls
