/*
 * Holds a number within a range and converts it to and from a horizontal position. Both value
 * setters pass through the same constraint, and a pointer press or drag becomes a fraction of the
 * laid-out width that ends in the notifying setter. Drawing runs the other way, from value to
 * fraction to pixels.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_system.h"

namespace ls {

float Slider::constrain(float v) const {
    // std::clamp would hand NaN straight back, so it is replaced first.
    if (std::isnan(v)) v = min_;
    // std::clamp needs its bounds in order, and min_ may be above max_.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    return whole_ ? std::round(v) : v;
}

void Slider::setValueWithoutNotify(float v) {
    value_ = constrain(v);
}

void Slider::setValue(float v) {
    const float old = value_;
    value_ = constrain(v);
    // Compares constrained values, so pushing past an end already reached stays silent.
    if (value_ != old) onValueChanged.invoke(value_);
}

void Slider::setMinValue(float v) {
    min_ = v;
    setValue(value_);
}

void Slider::setMaxValue(float v) {
    max_ = v;
    setValue(value_);
}

void Slider::setWholeNumbers(bool on) {
    whole_ = on;
    setValue(value_);
}

float Slider::normalizedValue() const {
    return max_ == min_ ? 0.0f : clamp01((value_ - min_) / (max_ - min_));
}

void Slider::setNormalizedValue(float t) {
    setValue(lerp(min_, max_, clamp01(t)));
}

void Slider::drag(const PointerEvent& e) {
    if (!interactable_ || !layout_.interactable) return;
    const Rect& r = layout_.rect;
    if (r.width() <= 0) return;
    setNormalizedValue((e.position.x - r.min.x) / r.width());
}

void Slider::populate(UiDrawList& out, const UiNode& node) {
    const Rect& r = node.rect;
    auto add = [&](Vec2 min, Vec2 max, Color c, Texture* tex) {
        c.a *= node.alpha;
        if (c.a <= 0 || max.x <= min.x || max.y <= min.y) return;
        UiQuad q;
        q.min = min, q.max = max, q.color = c, q.texture = tex;
        out.quads.push_back(q);
    };
    const float t = normalizedValue();
    const float barH = handleVisible_ ? r.height() * 0.4f : r.height();
    const float barTop = r.center().y - barH * 0.5f;
    const float x = r.min.x + r.width() * t;
    add({r.min.x, barTop}, {r.max.x, barTop + barH}, backgroundColor, nullptr);
    add({r.min.x, barTop}, {x, barTop + barH}, fillColor, nullptr);
    if (handleVisible_) {
        // The handle is as wide as the rect is high and centred on x, so half of it overhangs at
        // either end.
        const float h = r.height() * 0.5f;
        add({x - h, r.center().y - h}, {x + h, r.center().y + h}, handleColor, ui().discTexture());
    }
}

}  // namespace ls
