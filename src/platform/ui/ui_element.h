#pragma once
// The base of everything drawn or touched inside a canvas, and Graphic, the base of what draws
// with a colour (images, raw images, labels). UiSystem lays the tree out, then asks each live
// element for its quads and routes pointer events to it.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/ui_draw_list.h"
#include "platform/ui/rect_transform.h"

namespace ls {

class UiSystem;

// One laid-out element: its rectangle in screen pixels and what its canvas groups say.
struct UiNode {
    class UiElement* element = nullptr;
    Rect rect;             // screen pixels, top-left origin
    float pixelScale = 1;  // screen pixels per canvas unit here (canvas scale times local scales)
    float alpha = 1;       // product of the canvas groups above
    bool blocksRaycasts = true;
    bool interactable = true;
};

struct PointerEvent {
    int pointerId = 0;
    Vec2 position{0};       // screen pixels, top-left origin
    Vec2 pressPosition{0};  // where this pointer went down
};

class UiElement : public Component {
public:
    // The rectangle, scale and group state of the most recent layout (drawing or event pass).
    const UiNode& lastLayout() const { return layout_; }

protected:
    friend class UiSystem;
    UiSystem& ui() const;

    // Appends this element's quads for one frame; `node` carries its rectangle and group alpha.
    virtual void populate(UiDrawList& /*out*/, const UiNode& /*node*/) {}
    // Whether a pointer inside the rectangle stops here (and at nothing beneath).
    virtual bool isRaycastTarget() const { return false; }
    // Whether a press that hits this element or one of its children is handled here.
    virtual bool handlesPointer() const { return false; }
    virtual void pointerDown(const PointerEvent&) {}
    virtual void pointerDrag(const PointerEvent&) {}
    // The press ended; `inside` says whether it ended over this element (a click follows if so).
    virtual void pointerUp(const PointerEvent&, bool /*inside*/) {}
    virtual void pointerClick(const PointerEvent&) {}

    UiNode layout_;
};

class Graphic : public UiElement {
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    // A multiplier set by a button on its target graphic (press and disabled tints).
    Color tint() const { return tint_; }
    void setTint(Color c) { tint_ = c; }

protected:
    bool isRaycastTarget() const override { return raycastTarget_; }
    // The colour drawn: colour times tint, alpha times the group alpha.
    Color drawColor(Color base, const UiNode& node) const {
        return {base.r * tint_.r, base.g * tint_.g, base.b * tint_.b, base.a * tint_.a * node.alpha};
    }

    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
};

}  // namespace ls
