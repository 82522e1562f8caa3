#include "camera/camera_transparent_script.h"

#include <algorithm>

#include "match/game_manager.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace lodestone {

bool InsertionOrderedMap::contains(const std::string& key) const {
    return std::any_of(items_.begin(), items_.end(), [&](const auto& kv) { return kv.first == key; });
}

void InsertionOrderedMap::add(const std::string& key, ls::Ref<ls::GameObject> value) {
    if (!contains(key)) items_.emplace_back(key, value);
}

void setRendererMaterial(ls::GameObject* object, const std::shared_ptr<ls::Material>& material) {
    if (!object || !material) return;
    if (auto* r = object->getComponent<ls::MeshRenderer>()) r->setSharedMaterial(material);
}

void CameraTransparentScript::lateUpdate() {
    if (!engine().visuals()) return;  // only changes what is drawn
    ObjectDetect();
}

void CameraTransparentScript::ObjectDetect() {
    const ls::Vec3 origin = transform().position() + ls::Vec3(0, 2, 0);
    // As the last step left the world: a ray that brought physics up to date would make the match
    // depend on the camera.
    hit = ls::Physics::raycastAsStepped(origin, transform().forward(), rayCastDistance, hitLayer);
    ls::GameObject* o = hit ? hit->gameObject() : nullptr;
    if (!o) {
        RemoveFromList_A();
        RemoveFromList_B();
        return;
    }
    if (o->compareTag("Building")) {
        setRendererMaterial(o, transparentMaterial);
        if (!Dic.contains(o->name())) Dic.add(o->name(), o);
    } else {
        RemoveFromList_A();
    }
    if (o->compareTag("Metal")) {
        setRendererMaterial(o, SimplePorttransparentMaterial);
        list_B.emplace_back(o);
    } else {
        RemoveFromList_B();
    }
}

void CameraTransparentScript::RemoveFromList_A() {
    if (Dic.empty()) return;
    setRendererMaterial(Dic.first().second.get(), origanlMaterial);
    Dic.removeFirst();
}

void CameraTransparentScript::RemoveFromList_B() {
    if (list_B.empty()) return;
    setRendererMaterial(list_B.front().get(), SimplePortoriganlMaterial);
    list_B.erase(list_B.begin());
}

void BuidlingCheck::start() {
    coll = getComponent<ls::Collider>();
}

const ls::Bounds* BuidlingCheck::bounds(ls::Collider& c) {
    const std::uint64_t pose = c.transform().worldVersion();
    if (!haveBounds_ || pose != poseVersion_) {
        bounds_ = c.bounds();
        poseVersion_ = pose;
        haveBounds_ = true;
    }
    return &bounds_;
}

void BuidlingCheck::update() {
    auto* gm = GameManager::instance.get();
    ls::GameObject* point = gm ? gm->CameraPosition.get() : nullptr;
    if (!point) {
        ls::Debug::log("Need To Assign Camera Point With CameraPoint Tag", this);
        return;
    }
    ls::Collider* c = coll.get();
    const ls::Bounds* box = c ? bounds(*c) : nullptr;
    if (box && box->contains(point->transform().position())) {
        ls::Debug::log("Inside Building", this);
        setRendererMaterial(gameObject(), transparentMaterial);
        change = true;
    } else if (change) {
        setRendererMaterial(gameObject(), orignalMaterial);
        change = false;
    }
}

}  // namespace lodestone
