#pragma once
// Loose metal: pulled toward a magnet that is large enough, stuck to it on contact, and sent home
// after respawnTime seconds once the magnet drops it. Also the scatter of extra metal, the
// drop-for-good marker and the arena's building list.

#include <vector>

#include "platform/core/engine.h"

namespace ls {
class Collider;
}

namespace lodestone {

class AttractorObjectScript final : public ls::Component {
public:
    int points = 0;
    int requiredLevel = 0;
    bool IsMagnetTrigger = false;  // set by onTriggerEnter, which wakes update()
    bool isAvailable = true;
    ls::Ref<ls::GameObject> temp;
    ls::Vec3 DefaultPosition{0};
    ls::Ref<ls::Collider> coll;
    int respawnTime = 10;

    AttractorObjectScript() = default;
    AttractorObjectScript(int points_, int requiredLevel_) : points(points_), requiredLevel(requiredLevel_) {}

    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onTriggerEnter(ls::Collider& other) override;
    void onTriggerExit(ls::Collider& other) override;
    void onCollisionEnter(const ls::Collision& collision) override;
    void onDisable() override;
    std::string_view typeName() const override { return "AttractorObjectScript"; }

    void RespawnObject();
};

class ObjectManager final : public ls::Component {
public:
    static inline ls::Ref<ObjectManager> instance;
    bool isMakeChild = false;
    std::vector<ls::Prefab> ObjectsToSpawn;
    int maxObjectsToSpawn = 0;

    void start() override;
    std::string_view typeName() const override { return "ObjectManager"; }
    void PoolObjects();
};

// Makes an object disappear for good when it becomes inactive.
class OnObjectDisable final : public ls::Component {
public:
    void onDisable() override;
    std::string_view typeName() const override { return "OnObjectDisable"; }
};

class EnableBuildings final : public ls::Component {
public:
    std::vector<ls::Ref<AttractorObjectScript>> buildings;

    void awake() override;
    std::string_view typeName() const override { return "EnableBuildings"; }
    void EnableAttraction();
};

}  // namespace lodestone
