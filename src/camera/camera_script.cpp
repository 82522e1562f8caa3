/*
 * Places the camera at the target's position plus offset on each late tick, while size events
 * tween the carrier that supplies offset.
 */
#include "camera/camera_script.h"

namespace lodestone {

void CameraScript::onEnable() {
    EventManager::OnSizedIncrease.subscribe(handler());
}
void CameraScript::onDisable() {
    EventManager::OnSizedIncrease.unsubscribe(handler());
}

void CameraScript::lateUpdate() {
    if (auto* carrier = simpleObject.get()) offset = carrier->transform().position();
    if (auto* t = target.get()) transform().setPosition(t->transform().position() + offset);
}

void CameraScript::OnSizeIncrease() {
    // An offset of (0, 7.5, 0) gives (0, 9.5, -2).
    newTarget = offset + ls::Vec3(0, 2, -2);
    if (auto* carrier = simpleObject.get())
        engine().tweens().move(*carrier, ls::Vec3(0, newTarget.y, newTarget.z), 2.0f);
}

}  // namespace lodestone
