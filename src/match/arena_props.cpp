/*
 * Each behaviour here changes only its own object, through its transform or material, and shares
 * no state with the others. Rotate and RandomTexture set themselves up in start, and the wheels
 * and signs then turn on each update.
 */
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

void WheelMover::update() {
    const float step = turnSpeed * direction;
    if (X) transform().rotate(ls::Vec3(step, 0, 0));
    if (Y) transform().rotate(ls::Vec3(0, step, 0));
    if (Z) transform().rotate(ls::Vec3(0, 0, step));
}

void Rotate::start() {
    angle = transform().eulerAngles();
}

void Rotate::update() {
    // Turns 100 degrees per second of game time, so a frame of 0.02 seconds adds 2 degrees.
    angle.y += engine().deltaTime() * 100;
    transform().setEulerAngles(angle);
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
