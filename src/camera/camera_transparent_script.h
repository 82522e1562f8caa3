#pragma once
// See-through buildings and metal: the camera's one ray per frame swaps the material of what it
// hits and restores earlier ones one per frame; each building also turns see-through while the
// camera's reference point is inside its box. Given a target, the camera also keeps everything
// between itself and the target see-through, whatever its one ray hit first. All of it only draws.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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

class CameraTransparentScript final : public ls::Component {
public:
    // The ray's part.
    float rayCastDistance = 30;
    std::shared_ptr<ls::Material> transparentMaterial;
    std::shared_ptr<ls::Material> origanlMaterial;
    std::shared_ptr<ls::Material> SimplePorttransparentMaterial;
    std::shared_ptr<ls::Material> SimplePortoriganlMaterial;
    std::vector<ls::Ref<ls::GameObject>> list_B;
    InsertionOrderedMap Dic;
    std::optional<ls::RaycastHit> hit;
    std::uint32_t hitLayer = ls::LayerMask::kAll;
    // The sight line's part: every building and piece of metal between the camera and `target`
    // wears the same see-through materials, and only what this part changed is put back.
    ls::Ref<ls::GameObject> target;
    float margin = 1.5f;  // the magnet's size and a little more

    ~CameraTransparentScript() override;
    void lateUpdate() override;
    void onDisable() override;
    std::string_view typeName() const override { return "CameraTransparentScript"; }

    void ObjectDetect();
    void RemoveFromList_A();
    void RemoveFromList_B();

    // True when the segment a-b passes through the box.
    static bool segmentHitsBox(ls::Vec3 a, ls::Vec3 b, ls::Vec3 lo, ls::Vec3 hi);

private:
    struct Blocker {
        ls::Ref<ls::GameObject> object;
        ls::Ref<ls::Collider> collider;
        bool building = false;
        bool changed = false;
        // The collider's world box as last worked out, and what it was worked out from.
        ls::Bounds box;
        std::uint64_t worldVersion = 0;
        ls::Vec3 center{0}, size{0};
        bool haveBox = false;
        // Metal only: the grid cell of its position as last read, or waiting to be read again.
        std::int64_t cell = 0;
        std::uint32_t cellSlot = 0;
        bool inGrid = false;
        bool pending = false;
        std::uint64_t seen = 0;  // the pass that last listed it
    };
    void keepSightLineClear();
    // Worked out again only when the collider's pose or box has changed.
    static const ls::Bounds& boundsOf(Blocker& b, ls::Collider& c);
    void place(std::uint32_t index, ls::Vec3 at);
    void startWatching();
    void stopWatching();
    void catchUpMoves();
    void evaluate(Blocker& b, const ls::GameObject* rayHit, ls::Vec3 eye, ls::Vec3 p, bool visible,
                  ls::Vec3 lo, ls::Vec3 hi);

    std::vector<Blocker> blockers_;
    std::vector<std::uint32_t> buildings_;  // always looked at: few, and large
    // Metal by where it lies, so a frame looks only at the cells the sight line's box covers. Its
    // transforms report moves into moved_; one that cannot block waits in pending_ until it can.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid_;
    std::vector<std::uint32_t> moved_, pending_, changed_, candidates_;
    std::uint64_t pass_ = 0;
    bool collected_ = false;
    bool watching_ = false;
};

class BuildingCheckWaker;

class BuidlingCheck final : public ls::Component {
public:
    std::shared_ptr<ls::Material> orignalMaterial;
    std::shared_ptr<ls::Material> transparentMaterial;
    ls::Ref<ls::Collider> coll;
    bool change = false;
    // Optional: lets this check sleep while it would do nothing (see BuildingCheckWaker).
    ls::Ref<BuildingCheckWaker> waker;

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "BuidlingCheck"; }

private:
    friend class BuildingCheckWaker;
    // The collider's world box as its centre and reach (the box with the hair of slack
    // Bounds::contains gives it), worked out again only once its world pose may have changed:
    // every building asks every frame.
    void keepBox(ls::Collider& c, std::uint64_t pose);
    bool holds(ls::Vec3 p) const {
        const ls::Vec3 d = glm::abs(p - center_);
        return d.x <= reach_.x && d.y <= reach_.y && d.z <= reach_.z;
    }
    // Whether this frame's call, with the camera point at `point`, could do anything: false only
    // when it is sure to find the point outside an unchanged box with nothing to put back.
    bool hasWork(ls::Vec3 point) const;
    ls::Vec3 center_{0}, reach_{0};
    std::uint64_t poseVersion_ = 0;
    bool haveBounds_ = false;
    std::uint32_t sleepSlot_ = UINT32_MAX;  // its place among the waker's sleepers
};

// Runs before the buildings' checks in each frame's update pass and wakes those with something to
// do: the camera point inside its box, its box moved, or no camera point to test (each then says
// so). A building's check outside its box with nothing to put back sleeps until then. Sleeping
// checks are filed by their boxes' ground cells and told of moves by their transforms, so a frame
// looks only at the checks in the camera point's cell and at those that moved.
class BuildingCheckWaker final : public ls::Component {
public:
    ~BuildingCheckWaker() override;
    void update() override;
    void onDisable() override;  // the checks run every frame again
    std::string_view typeName() const override { return "BuildingCheckWaker"; }

    // Whether `check` may sleep now: the waker is live and runs before it in the pass.
    bool covers(const BuidlingCheck& check) const;
    // `check` sleeps from now on, its box worked out this frame.
    void sleeping(BuidlingCheck& check);

private:
    struct Filed {
        std::uint32_t sleeper, nth;  // which sleeper, and which of its cells this is
    };
    struct Sleeper {
        ls::Ref<BuidlingCheck> check;
        ls::Ref<ls::GameObject> watched;  // whose moves are told to moved_; null when polled
        std::vector<std::pair<std::int64_t, std::uint32_t>> cells;  // its cells, and its place in each
        std::uint64_t seen = 0;                                     // the pass that last looked at it
        bool used = false;
        bool polled = false;  // no box or no watch to go by: looked at every frame
    };
    bool file(std::uint32_t i, const BuidlingCheck& check);
    void forget(std::uint32_t i);

    std::vector<Sleeper> sleepers_;
    std::vector<std::uint32_t> free_, polled_, moved_, due_;
    std::unordered_map<std::int64_t, std::vector<Filed>> grid_;
    std::size_t asleep_ = 0;
    std::uint64_t pass_ = 0;
};

// Gives the object's renderer `material` (shared, not a copy).
void setRendererMaterial(ls::GameObject* object, const std::shared_ptr<ls::Material>& material);

}  // namespace lodestone
