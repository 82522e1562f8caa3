// Objects and finds: creating objects and prefab copies, waking what was built inert,
// components joining, enabling and disabling, activation through the tree, finds.

#include "platform/core/engine.h"

#include "platform/core/engine_internal.h"

namespace ls {

// Creates objects, attaches components and takes them through awake, onEnable and onDisable as
// activity changes. While inertDepth_ is above zero, new objects are only collected in
// buildTarget_; the outermost instantiate then hands them to wakeBatch, which works out their
// active state and runs the hooks. Outside a build, attachComponent and refreshActive run the same
// hooks directly. These paths meet in enableComponent and disableComponent, which set the live_
// flag that the hook passes read. The finds return only objects that are awake and active in the
// hierarchy.
GameObject& Engine::createObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(this, std::move(name), nextOrder_++));
    GameObject& o = *owned;
    o.comingScene_ = buildingComingScene_;
    objects_.push_back(std::move(owned));
    if (parent) {
        o.transform_.parent_ = parent;
        parent->addChild(&o.transform_);
    }
    if (inertDepth_ > 0) {
        o.inert_ = true;
        if (buildTarget_) buildTarget_->push_back(&o);
    } else {
        o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    }
    return o;
}

GameObject& Engine::instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent) {
    // Inside an outer build the copy joins that build and wakes with it.
    const bool outer = inertDepth_ > 0;
    std::vector<GameObject*> built;
    auto* savedTarget = buildTarget_;
    // Only the outermost call owns a batch. A nested one leaves buildTarget_ alone, raises the
    // depth from 1 to 2 and back, and wakes nothing.
    if (!outer) buildTarget_ = &built;
    ++inertDepth_;
    GameObject& root = createObject(prefab.name, parent);
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
    if (prefab.build) guarded(&root, "prefab " + prefab.name, [&] { prefab.build(root); });
    // Depth and target are restored before waking, so objects that an awake creates are not taken
    // for part of this build.
    --inertDepth_;
    buildTarget_ = savedTarget;
    if (!outer) wakeBatch(built);
    return root;
}

GameObject& Engine::instantiate(const Prefab& prefab, Transform* parent) {
    GameObject& root = instantiate(prefab, Vec3(0), Quat(1, 0, 0, 0), parent);
    return root;
}

// Wakes a batch built inert: first every object joins the scene (finds see it, its active state
// is known), then awake and onEnable run object by object in creation order, component by
// component. A hook may activate or deactivate an object further down the batch; that object's
// own turn then finds the work done.
void Engine::wakeBatch(const std::vector<GameObject*>& batch) {
    for (GameObject* o : batch) o->inert_ = false;
    for (GameObject* o : batch) {
        bool active = o->activeSelf_;
        // Climbs by activeSelf_, since a parent in the same batch may not have its
        // activeInHierarchy_ worked out yet.
        for (Transform* p = o->transform_.parent_; p && active; p = p->parent_)
            active = p->owner_->activeSelf_;
        o->activeInHierarchy_ = active;
    }
    for (GameObject* o : batch) {
        if (o->dead_) continue;
        // Walked by index with the size re-read, as a hook may add components. Those already woken
        // by attachComponent are passed over by the awoken_ and live_ checks.
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            // Components not reached here are awoken by refreshActive when the object becomes
            // active again.
            if (!o->activeInHierarchy_) break;
            Component& c = *o->components_[i];
            if (!c.awoken_ && !c.destroying_) {
                c.awoken_ = true;
                guarded(&c, "awake", [&] { c.awake(); });
            }
            if (c.enabled_ && !c.live_ && !c.destroying_ && o->activeInHierarchy_) enableComponent(c);
        }
    }
}

// Runs attached() at once, even on an inert object, but awake and onEnable only if the object is
// active. Otherwise wakeBatch or refreshActive runs them later.
void Engine::attachComponent(GameObject& o, std::unique_ptr<Component> comp) {
    Component& c = *comp;
    c.object_ = &o;
    // The object's order fills the high bits and the component's number the low 16, so components
    // sort by object first. Object order 3 and number 2 give 3 * 65536 + 2 = 196610.
    c.order_ = (o.order_ << 16) | (o.nextComponentOrder_++ & 0xffff);
    o.components_.push_back(std::move(comp));
    registerHooks(c);
    guarded(&c, "attached", [&] { c.attached(); });
    if (!o.inert_ && o.activeInHierarchy_) {
        c.awoken_ = true;
        guarded(&c, "awake", [&] { c.awake(); });
        if (c.enabled_ && !c.live_ && !c.destroying_ && o.activeInHierarchy_) enableComponent(c);
    }
}

void Engine::enableComponent(Component& c) {
    // Must come before unpark, which does nothing for a component that is not live. It also lets
    // onEnable switch its own component off again and get onDisable.
    c.live_ = true;
    if (c.parked_) unpark(c);
    if (!c.started_) startQueue_.push_back(&c);
    guarded(&c, "onEnable", [&] { c.onEnable(); });
}

void Engine::disableComponent(Component& c) {
    // Hook list entries stay where they are; the next pass that meets one parks it.
    c.live_ = false;
    guarded(&c, "onDisable", [&] { c.onDisable(); });
}

void Engine::setComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    GameObject& o = *c.object_;
    // The new flag is already stored, so a component that cannot change now follows it when its
    // object wakes or is activated.
    if (o.inert_ || !o.activeInHierarchy_ || !c.awoken_ || c.destroying_) return;
    if (enabled && !c.live_)
        enableComponent(c);
    else if (!enabled && c.live_)
        disableComponent(c);
}

void Engine::setObjectActive(GameObject& o, bool active) {
    if (o.activeSelf_ == active) return;
    o.activeSelf_ = active;
    if (o.inert_) return;
    Transform* p = o.transform_.parent_;
    refreshActive(o, !p || p->owner_->activeInHierarchy_);
}

void Engine::reparented(GameObject& o) {
    if (o.inert_) return;
    Transform* p = o.transform_.parent_;
    refreshActive(o, !p || p->owner_->activeInHierarchy_);
}

namespace {

// Cuts a stack back to where a call found it, however the call ends.
template <class T>
struct Truncate {
    std::vector<T>& stack;
    std::size_t to;
    ~Truncate() { stack.resize(to); }
};
template <class T>
Truncate(std::vector<T>&, std::size_t) -> Truncate<T>;  // the browser's compiler lacks aggregate deduction

constexpr std::size_t kActiveStackRoom = 256;

}  // namespace

void Engine::refreshActive(GameObject& o, bool parentActive) {
    const bool now = o.activeSelf_ && parentActive;
    if (now == o.activeInHierarchy_ || o.inert_) return;
    o.activeInHierarchy_ = now;
    // Hooks may add components or re-parent children: walk copies, kept on the stacks above the
    // calls this one is nested in and taken off on the way out. The stacks get their room on first
    // use, while a scene loads, so objects turned on and off mid-match take no memory.
    if (activeComponents_.capacity() < kActiveStackRoom) {
        activeComponents_.reserve(kActiveStackRoom);
        activeChildren_.reserve(kActiveStackRoom);
    }
    const std::size_t base = activeComponents_.size();
    for (auto& c : o.components_) activeComponents_.push_back(c.get());
    const std::size_t end = activeComponents_.size();
    const Truncate popComponents{activeComponents_, base};
    for (std::size_t i = base; i < end; ++i) {
        Component* c = activeComponents_[i];
        if (o.activeInHierarchy_ != now) return;  // a hook flipped it back; that call finished the job
        if (c->destroying_ && !c->live_) continue;
        if (now) {
            if (!c->awoken_) {
                c->awoken_ = true;
                guarded(c, "awake", [&] { c->awake(); });
            }
            if (c->enabled_ && !c->live_ && o.activeInHierarchy_) enableComponent(*c);
        } else {
            if (c->live_) disableComponent(*c);
            stopRoutinesOf(*c);
        }
    }
    const std::size_t kidsBase = activeChildren_.size();
    for (Transform* k : o.transform_.children()) activeChildren_.push_back(k);
    const std::size_t kidsEnd = activeChildren_.size();
    const Truncate popKids{activeChildren_, kidsBase};
    for (std::size_t i = kidsBase; i < kidsEnd; ++i) {
        Transform* k = activeChildren_[i];
        if (k->parent_ == &o.transform_) refreshActive(*k->owner_, o.activeInHierarchy_);
    }
}

// Marks the root of the tree, not the object given, so calling it on a grandchild sets survives_
// on the topmost parent.
void Engine::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* t = &object->transform_;
    while (t->parent_) t = t->parent_;
    t->owner_->survives_ = true;
}

// Scans objects_ from the front, so the first match wins among equal names; null when no active
// object matches.
GameObject* Engine::find(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->inert_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->inert_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->inert_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

}  // namespace ls
