#pragma once
// Slider: a value between minValue and maxValue drawn as a bar filled up to the value, with an
// optional round handle that a press or drag moves. Every change of the value (by code or by the
// pointer) fires onValueChanged once with the new value.

#include "platform/ui/event.h"
#include "platform/ui/ui_element.h"

namespace ls {

class Slider : public UiElement {
public:
    Slider() : onValueChanged(this, "Slider.onValueChanged listener") {}

    Event<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    // Changing a bound clamps the value into the new range (notifying if it moved).
    void setMinValue(float v);
    void setMaxValue(float v);
    // Clamped to the range and, with whole numbers, rounded.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool on);
    // The value's place in the range, 0..1 (0 when the range is empty).
    float normalizedValue() const;
    void setNormalizedValue(float t);

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    bool handleVisible() const { return handleVisible_; }
    // Without a handle the bar fills the whole rect (a progress bar).
    void setHandleVisible(bool on) { handleVisible_ = on; }
    Color backgroundColor{0.15f, 0.15f, 0.15f, 0.8f};
    Color fillColor{0.25f, 0.65f, 1.0f, 1};
    Color handleColor = Color::white();

    std::string_view typeName() const override { return "Slider"; }

protected:
    bool isRaycastTarget() const override { return true; }
    bool handlesPointer() const override { return true; }
    void populate(UiDrawList& out, const UiNode& node) override;
    void pointerDown(const PointerEvent& e) override { drag(e); }
    void pointerDrag(const PointerEvent& e) override { drag(e); }

private:
    float constrain(float v) const;
    void drag(const PointerEvent& e);

    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    bool interactable_ = true;
    bool handleVisible_ = true;
};

}  // namespace ls
