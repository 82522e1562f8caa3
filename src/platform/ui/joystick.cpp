#include "platform/ui/joystick.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_system.h"

namespace ls {

Vec2 Joystick::clampToUnit(Vec2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return Vec2(0);
    const float len = glm::length(v);
    return len > 1 ? v / len : v;
}

Vec2 Joystick::direction() const {
    if (!isActiveAndEnabled()) return Vec2(0);
    return clampToUnit(pointer_ + ui().keyAxis() + clampToUnit(bot_));
}

float Joystick::radiusPixels() const {
    if (radius_ > 0) return radius_ * layout_.pixelScale;
    return 0.5f * std::min(layout_.rect.width(), layout_.rect.height());
}

void Joystick::pointerDown(const PointerEvent& e) {
    held_ = true;
    base_ = floating_ ? e.position : layout_.rect.center();
    pointerDrag(e);
}

void Joystick::pointerDrag(const PointerEvent& e) {
    if (!held_) return;
    const float r = radiusPixels();
    // A floating stick appears where the finger goes down and only while it is held.
    if (r <= 0 || (floating_ && !held_)) return;
    const Vec2 d = (e.position - base_) / r;
    pointer_ = clampToUnit(Vec2(d.x, -d.y));  // screen y grows down, the stick's y is up
}

void Joystick::pointerUp(const PointerEvent&, bool) {
    held_ = false;
    pointer_ = Vec2(0);
}

void Joystick::onDisable() {
    held_ = false;
    pointer_ = Vec2(0);
}

void Joystick::populate(UiDrawList& out, const UiNode& node) {
    const float r = radiusPixels();
    // A floating stick appears where the finger goes down and only while it is held.
    if (r <= 0 || (floating_ && !held_)) return;
    Texture* disc = ui().discTexture();
    auto add = [&](Vec2 c, float radius, Color col) {
        col.a *= node.alpha;
        if (col.a <= 0) return;
        UiQuad q;
        q.min = c - Vec2(radius), q.max = c + Vec2(radius), q.color = col, q.texture = disc;
        out.quads.push_back(q);
    };
    const Vec2 centre = held_ ? base_ : node.rect.center();
    const Vec2 d = direction();
    add(centre, r, baseColor);
    add(centre + Vec2(d.x, -d.y) * r, r * knobScale, knobColor);
}

}  // namespace ls
