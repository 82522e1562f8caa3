#include "match/arena_props.h"

#include "match/match_rules.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace lodestone {

void RespawnOnTrigger::onTriggerEnter(ls::Collider& other) {
    ls::GameObject* o = other.gameObject();
    if (!o->compareTag("Player") && !o->compareTag("Magnet")) return;
    // Only x and z are drawn anew; the current height is kept.
    transform().setPosition(spawnGridPoint(engine().random(), transform().position().y));
    ls::Debug::log("Out Of Bound: Reset Position", this);
}

namespace {
// Without a window, scenery that nothing can touch turns for nobody: no game result reads it.
bool onlyDrawn(const ls::Component& c) {
    return !c.engine().visuals() && !c.gameObject()->getComponentInChildren<ls::Collider>(true);
}
}  // namespace

void WheelMover::start() {
    turns_ = !onlyDrawn(*this);
}

void WheelMover::update() {
    if (!turns_) {
        sleepUpdate();
        return;
    }
    const float step = turnSpeed * direction;
    if (X) transform().rotate(ls::Vec3(step, 0, 0));
    if (Y) transform().rotate(ls::Vec3(0, step, 0));
    if (Z) transform().rotate(ls::Vec3(0, 0, step));
}

void Rotate::start() {
    angle = transform().eulerAngles();
    turns_ = !onlyDrawn(*this);
}

void Rotate::update() {
    if (!turns_) {
        sleepUpdate();
        return;
    }
    angle.y += engine().deltaTime() * 100;
    // eulerDegrees(angle) with the turns about x and z kept while they stay: only y changes.
    if (!tilted_ || angle.x != tilt_.x || angle.z != tilt_.y) {
        const ls::Vec3 rad = glm::radians(angle);
        aboutX_ = glm::angleAxis(rad.x, ls::Vec3(1, 0, 0));
        aboutZ_ = glm::angleAxis(rad.z, ls::Vec3(0, 0, 1));
        tilt_ = ls::Vec2(angle.x, angle.z);
        tilted_ = true;
    }
    const ls::Quat aboutY = glm::angleAxis(glm::radians(angle.y), ls::Vec3(0, 1, 0));
    transform().setRotation(aboutY * aboutX_ * aboutZ_);
}

void RandomTexture::start() {
    auto* renderer = getComponent<ls::MeshRenderer>();
    if (!renderer) return;
    material = renderer->material();
    // An empty list keeps the material's own texture.
    if (textures.empty() || !material) return;
    // The upper bound of range is exclusive, so three textures give an index of 0 to 2.
    material->mainTexture =
        textures[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(textures.size())))];
}

}  // namespace lodestone
