#pragma once
// Joystick: an on-screen stick. A press in its rect grabs it and dragging deflects the knob; the
// direction is the deflection over the radius, length at most 1 (y up). On a desktop the arrow
// keys and WASD add to it, and an autoplay bot can add its own steering; the sum is clamped to
// length 1 again. An inactive or disabled joystick reads zero.

#include "platform/ui/ui_element.h"

namespace ls {

class Joystick : public UiElement {
public:
    float horizontal() const { return direction().x; }
    float vertical() const { return direction().y; }
    // Pointer, keys and bot input together, length at most 1.
    Vec2 direction() const;
    // The pointer's part alone, length at most 1.
    Vec2 pointerInput() const { return pointer_; }
    // Steering from a bot, kept until changed (zero to stop).
    void setBotInput(Vec2 v) { bot_ = v; }
    Vec2 botInput() const { return bot_; }
    bool isHeld() const { return held_; }

    // Full deflection in canvas units; 0 (the default) means half the smaller side of the rect.
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r < 0 ? 0 : r; }
    // A floating stick centres where the press began instead of at the rect's centre.
    bool floating() const { return floating_; }
    void setFloating(bool on) { floating_ = on; }
    Color baseColor{1, 1, 1, 0.25f};
    Color knobColor{1, 1, 1, 0.7f};
    float knobScale = 0.45f;  // knob radius over the full deflection radius

    void onDisable() override;
    std::string_view typeName() const override { return "Joystick"; }

    // Clamps `v` to length at most 1.
    static Vec2 clampToUnit(Vec2 v);

protected:
    bool isRaycastTarget() const override { return true; }
    bool handlesPointer() const override { return true; }
    void populate(UiDrawList& out, const UiNode& node) override;
    void pointerDown(const PointerEvent& e) override;
    void pointerDrag(const PointerEvent& e) override;
    void pointerUp(const PointerEvent&, bool) override;

private:
    float radiusPixels() const;

    Vec2 pointer_{0}, bot_{0};
    Vec2 base_{0};  // pixels, while held
    bool held_ = false;
    float radius_ = 0;
    bool floating_ = false;
};

}  // namespace ls
