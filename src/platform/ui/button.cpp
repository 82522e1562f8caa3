/*
 * Decides when a button may fire and keeps its graphic's tint in step. Pointer handlers rely on
 * the interactable state held in layout_, while click() walks the parents afresh through
 * uiInteractable. Changes to the pressed or interactable state end in refreshTint.
 */
#include "platform/ui/button.h"

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"

namespace ls {

bool uiInteractable(const Transform& t) {
    const Canvas* outer = nullptr;
    for (const Transform* p = &t; p; p = p->parent()) {
        const GameObject& o = *p->gameObject();
        if (auto* g = o.getComponent<CanvasGroup>(); g && g->enabled()) {
            if (!g->interactable()) return false;
            if (g->ignoreParentGroups()) {
                // Groups above no longer matter, but the canvas still does.
                for (const Transform* q = p; q; q = q->parent())
                    if (auto* c = q->gameObject()->getComponent<Canvas>()) outer = c;
                break;
            }
        }
        // Overwritten on the way up, so `outer` ends as the topmost canvas; with no canvas at all,
        // interaction is allowed.
        if (auto* c = o.getComponent<Canvas>()) outer = c;
    }
    return !outer || outer->isActiveAndEnabled();
}

void Button::awake() {
    if (!target_) target_ = getComponent<Graphic>();
}

void Button::setInteractable(bool on) {
    interactable_ = on;
    // Dropping the press here keeps the button from showing as pressed when it is enabled again.
    if (!on) pressed_ = false;
    refreshTint();
}

bool Button::click() {
    if (!isActiveAndEnabled() || !interactable_ || !uiInteractable(transform())) return false;
    onClick.invoke();
    return true;
}

void Button::onDisable() {
    pressed_ = false;
    refreshTint();
}

void Button::pointerDown(const PointerEvent&) {
    if (!canInteract()) return;
    pressed_ = true;
    refreshTint();
}

void Button::pointerUp(const PointerEvent&, bool) {
    pressed_ = false;
    refreshTint();
}

void Button::pointerClick(const PointerEvent&) {
    if (canInteract()) onClick.invoke();
}

void Button::refreshTint() {
    Graphic* g = target_.get();
    if (!g) return;
    // Disabled wins over pressed.
    g->setTint(!canInteract() ? disabledColor : pressed_ ? pressedColor : normalColor);
}

}  // namespace ls
