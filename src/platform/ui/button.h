#pragma once
// Button: fires onClick when a press that began on it ends on it. Its target graphic (by default
// the Graphic on the same object, typically its Image) is tinted while pressed or disabled.

#include <functional>

#include "platform/core/ref.h"
#include "platform/ui/event.h"
#include "platform/ui/ui_element.h"

namespace ls {

class Button : public UiElement {
public:
    Button() : onClick(this, "Button.onClick listener") {}

    Event<> onClick;
    // Shorthands for onClick.addListener / removeAllListeners.
    Event<>::ListenerId addListener(std::function<void()> fn) { return onClick.addListener(std::move(fn)); }
    void removeAllListeners() { onClick.removeAllListeners(); }

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    // Presses the button as a player would: fires onClick and returns true only if the button is
    // active, enabled, interactable (canvas groups included) and on an enabled canvas.
    bool click();
    // Whether a pointer is holding the button down now.
    bool isPressed() const { return pressed_; }

    Graphic* targetGraphic() const { return target_.get(); }
    void setTargetGraphic(Graphic* g) { target_ = g; }
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void awake() override;
    void onDisable() override;
    std::string_view typeName() const override { return "Button"; }

protected:
    bool isRaycastTarget() const override { return true; }
    bool handlesPointer() const override { return true; }
    void populate(UiDrawList&, const UiNode&) override { refreshTint(); }
    void pointerDown(const PointerEvent&) override;
    void pointerUp(const PointerEvent&, bool inside) override;
    void pointerClick(const PointerEvent&) override;

private:
    bool canInteract() const { return interactable_ && layout_.interactable; }
    void refreshTint();

    Ref<Graphic> target_;
    bool interactable_ = true;
    bool pressed_ = false;
};

// Whether no enabled canvas group between `t` and the root forbids interaction, and the
// outermost canvas above `t` (if any) is enabled.
bool uiInteractable(const Transform& t);

}  // namespace ls
