#pragma once
// See-through buildings and metal: the camera's one ray per frame swaps the material of what it
// hits and restores earlier ones one per frame; each building also turns see-through while the
// camera's reference point is inside its box.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace ls {
class Material;
class Collider;
}  // namespace ls

namespace lodestone {

// A dictionary that iterates in insertion order, as the restore order depends on it.
class InsertionOrderedMap {
public:
    bool contains(const std::string& key) const;
    void add(const std::string& key, ls::Ref<ls::GameObject> value);
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    const std::pair<std::string, ls::Ref<ls::GameObject>>& first() const { return items_.front(); }
    void removeFirst() { items_.erase(items_.begin()); }

private:
    std::vector<std::pair<std::string, ls::Ref<ls::GameObject>>> items_;
};

class CameraTransparentScript : public ls::Component {
public:
    float rayCastDistance = 30;
    std::shared_ptr<ls::Material> transparentMaterial;
    std::shared_ptr<ls::Material> origanlMaterial;
    std::shared_ptr<ls::Material> SimplePorttransparentMaterial;
    std::shared_ptr<ls::Material> SimplePortoriganlMaterial;
    std::vector<ls::Ref<ls::GameObject>> list_B;
    InsertionOrderedMap Dic;
    std::optional<ls::RaycastHit> hit;
    std::uint32_t hitLayer = ls::LayerMask::kAll;

    void lateUpdate() override;
    std::string_view typeName() const override { return "CameraTransparentScript"; }

    void ObjectDetect();
    void RemoveFromList_A();
    void RemoveFromList_B();
};

class BuidlingCheck : public ls::Component {
public:
    std::shared_ptr<ls::Material> orignalMaterial;
    std::shared_ptr<ls::Material> transparentMaterial;
    ls::Ref<ls::Collider> coll;
    bool change = false;

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "BuidlingCheck"; }

private:
    // The collider's world box, worked out again only once its world pose may have changed.
    const ls::Bounds* bounds(ls::Collider& c);
    ls::Bounds bounds_;
    std::uint64_t poseVersion_ = 0;
    bool haveBounds_ = false;
};

// Gives the object's renderer `material` (shared, not a copy).
void setRendererMaterial(ls::GameObject* object, const std::shared_ptr<ls::Material>& material);

}  // namespace lodestone
