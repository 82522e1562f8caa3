#pragma once
// Scene objects: a name, one tag, a layer, an active flag, a place in the hierarchy, a transform
// and components. Created and owned by the Engine; destroyed at the end of a frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace ls {

class GameObject;

// Optional layout override for local x/y moves: a UI rect transform registers one so that
// local-x/y tweens act on its anchored position instead of the 3D local position.
class PlanarLayout {
public:
    virtual ~PlanarLayout() = default;
    virtual Vec2 planarPosition() const = 0;
    virtual void setPlanarPosition(Vec2 p) = 0;
};

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }
    Transform* parent() const { return parent_; }
    std::size_t childCount() const { return children().size(); }
    Transform* child(std::size_t i) const { return children().at(i); }
    // In the order they joined.
    const std::vector<Transform*>& children() const {
        if (childHoles_) compactChildren();
        return children_;
    }
    // First direct child whose object has this name, or null.
    Transform* find(std::string_view name) const;
    bool isChildOf(const Transform* ancestor) const;

    // Room for `n` children, made at a scene's build for a list that fills over a match.
    void reserveChildren(std::size_t n) { children_.reserve(n); }
    // Re-parents (null: top level). With worldPositionStays the world pose is kept.
    void setParent(Transform* parent, bool worldPositionStays = true);

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);

    // The world pose, kept until this transform or an ancestor changes.
    Vec3 position() const {
        if (dirty_) refreshWorld();
        return worldPosition_;
    }
    Quat rotation() const {
        if (dirty_) refreshWorld();
        return worldRotation_;
    }
    // World scale as the product of local scales up the hierarchy (rotation shear ignored).
    Vec3 lossyScale() const {
        if (dirty_) refreshWorld();
        return worldScale_;
    }
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setPositionAndRotation(Vec3 p, Quat q);

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 eulerAngles() const;  // degrees
    void setEulerAngles(Vec3 degrees) { setRotation(eulerDegrees(degrees)); }

    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    // Rotates by Euler degrees about the local axes.
    void rotate(Vec3 degrees) { setLocalRotation(localRotation_ * eulerDegrees(degrees)); }
    void lookAt(Vec3 worldPoint, Vec3 up = Vec3(0, 1, 0));

    // Kept until this transform or an ancestor changes.
    Mat4 localToWorldMatrix() const;
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }

    // Bumped whenever this transform's local values or parent change; readers compare it.
    std::uint64_t version() const { return version_; }
    // Moves on whenever the world pose may have changed (this transform, an ancestor or the parent
    // chain); the same value means the same world pose as when it was last read.
    // Asking counts as a read for the watches below, without working the pose out.
    std::uint64_t worldVersion() const {
        if (told_) queried();
        return worldVersion_;
    }
    // For a keeper of something worked out from many poses: appends `tag` to `log` whenever this
    // transform's world pose goes stale after it was read (null log: no more). It is not appended
    // again until the pose is read, so the keeper reads each pose it is told of; the keeper clears
    // the watch before `log` goes away. One watch per slot: game code uses the first, the physics
    // world the second, the render system (its still renderers) the third.
    static constexpr int kWatchSlots = 3;
    static constexpr int kPhysicsWatch = 1;
    static constexpr int kRenderWatch = 2;
    void setWatch(std::vector<std::uint32_t>* log, std::uint32_t tag, int slot = 0) {
        watches_[slot] = {log, tag};
    }
    const std::vector<std::uint32_t>* watch(int slot = 0) const { return watches_[slot].log; }

private:
    friend class GameObject;
    friend class Engine;
    void touch();
    // Marks this transform and everything under it as needing its world pose worked out again. The
    // test for one already marked is inline: most calls stop there, and the walk needs a frame.
    void invalidateWorld() {
        if (dirty_ && matrixDirty_ && told_ && !cleanChild_) return;
        markStale();
    }
    void markStale();
    void refreshWorld() const;
    // The pose's version was asked for while it was stale: the next change is told again, also
    // when it comes from an ancestor, whose walk must now come down this far.
    void queried() const;
    // A child leaving leaves a hole (null) in its place, so no search and no shifting of its
    // siblings; holes are closed, keeping the order, when the list is read or they pile up.
    void addChild(Transform* child);
    void removeChild(Transform* child);
    void compactChildren() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    mutable std::vector<Transform*> children_;  // may hold holes: read through children()
    mutable std::size_t childHoles_ = 0;
    std::size_t childSlot_ = 0;  // this transform's place in its parent's children_
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    std::uint64_t version_ = 0;
    // A dirty transform's descendants are all dirty too, so marking stops at one already dirty
    // whose staleness was told and that nothing below has read since; the matrix has a flag of its
    // own (it is read apart from the pose), kept by the same rule.
    mutable bool dirty_ = true;
    mutable bool matrixDirty_ = true;
    // Its staleness was told (version moved on, watches told) and it was not read since: a clean
    // transform never is, so only a stale one's version ask clears it.
    mutable bool told_ = true;
    // A child may have worked out (or asked for) its pose or matrix since this one last marked them.
    mutable bool cleanChild_ = true;
    mutable Mat4 worldMatrix_{1};
    mutable Vec3 worldPosition_{0, 0, 0};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1, 1, 1};
    std::uint64_t worldVersion_ = 0;
    struct Watch {
        std::vector<std::uint32_t>* log = nullptr;
        std::uint32_t tag = 0;
    };
    Watch watches_[kWatchSlots];
};

class GameObject : public Object {
public:
    ~GameObject() override;

    std::string objectName() const override { return name_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    // Bumped whenever any object's layer changes; an unchanged count means no layer changed.
    static std::uint64_t layerChanges() { return layerChanges_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating wakes components not yet woken and calls onEnable; deactivating calls onDisable
    // and stops the routines of the object's components (timed calls go on).
    void setActive(bool active);

    // Creates a component; on an active, woken object its awake and onEnable run before this
    // returns (start runs before its first step or tick).
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "addComponent needs a Component type");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* getComponent() const {
        // A component queued for destruction still exists until the end of the frame.
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first from this object; inactive objects are skipped unless asked for.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : transform_.children())
            if (auto* t = ch->gameObject()->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object, then its ancestors.
    template <class T>
    T* getComponentInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->getComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool isDestroying() const { return destroying_; }
    bool survivesSceneLoad() const { return survives_; }
    std::uint64_t creationOrder() const { return order_; }

    // Physics event delivery to every live component, each call guarded like any hook.
    void sendTriggerEnter(Collider& other);
    void sendTriggerExit(Collider& other);
    void sendCollisionEnter(const Collision& collision);

    PlanarLayout* planarLayout() const { return planar_; }
    void setPlanarLayout(PlanarLayout* layout) { planar_ = layout; }

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    GameObject(Engine* engine, std::string name, std::uint64_t order);

    void attach(std::unique_ptr<Component> c);
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : getComponents<T>()) out.push_back(t);
        for (auto* ch : transform_.children()) ch->gameObject()->collectInChildren<T>(out, includeInactive);
    }

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline std::uint64_t layerChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool inert_ = false;        // built but not woken yet
    bool destroying_ = false;   // queued for the end of the frame
    bool dead_ = false;         // its destruction hooks have run; freed at the end of the pass
    bool survives_ = false;     // kept across scene loads
    bool comingScene_ = false;  // built by a background load that is not switched in yet
    std::uint64_t order_;
    std::uint32_t nextComponentOrder_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    PlanarLayout* planar_ = nullptr;
};

// Shows or hides the object behind a handle; nothing if it is gone.
inline void setActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) o->setActive(active);
}

// Inline: scripts ask for these many times a step.
inline Transform& Component::transform() const {
    return object_->transform();
}
inline Engine& Component::engine() const {
    return object_->engine();
}

inline bool Component::isDestroying() const {
    return destroying_ || object_->isDestroying();
}

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return object_->getComponentInParent<T>();
}

}  // namespace ls
