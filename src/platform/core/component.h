#pragma once
// Components: the behaviours attached to scene objects, called by the engine through their hooks.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace ls {

class GameObject;
class Transform;
class Engine;
class Collider;
struct Collision;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    // The owning object; valid for the component's whole life.
    GameObject* gameObject() const { return object_; }
    Transform& transform() const;  // inline in game_object.h
    Engine& engine() const;        // inline in game_object.h

    bool enabled() const { return enabled_; }
    // Enabling or disabling calls onEnable / onDisable when the object is active in the hierarchy.
    void setEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and woken.
    bool isActiveAndEnabled() const { return live_; }
    // True once this component's or its object's destruction was asked for: it gets no more
    // frame hooks.
    bool isDestroying() const;  // inline in game_object.h

    std::string objectName() const override;
    const std::string& name() const;
    const std::string& tag() const;
    bool compareTag(std::string_view tag) const;

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    // Calls `fn` once after `delay` seconds of game time, even if the object is inactive by then;
    // cancelled when this component is destroyed. `name` identifies it for cancelInvoke/isInvoking.
    void invoke(std::string name, float delay, std::function<void()> fn);
    // As invoke, then again every `period` seconds of game time.
    void invokeRepeating(std::string name, float delay, float period, std::function<void()> fn);
    void cancelInvoke();
    void cancelInvoke(std::string_view name);
    bool isInvoking() const;
    bool isInvoking(std::string_view name) const;

    // Runs `routine` at once up to its first wait; it then resumes in the frame's routine pass.
    // Refused (error in the log, empty handle) while the object is inactive.
    RoutineHandle startCoroutine(Routine routine);
    void stopCoroutine(RoutineHandle handle);
    void stopAllCoroutines();

    // Platform bookkeeping: once, right after the component is added, before awake and even on an
    // inactive or still inert object. Game components use awake.
    virtual void attached() {}
    // Hooks. The defaults mark the hook as unused so the engine stops calling it.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void fixedUpdate() { unused_ |= kFixedUpdateBit; }
    virtual void update() { unused_ |= kUpdateBit; }
    virtual void lateUpdate() { unused_ |= kLateUpdateBit; }
    virtual void onTriggerEnter(Collider&) { unused_ |= kTriggerEnterBit; }
    virtual void onTriggerExit(Collider&) { unused_ |= kTriggerExitBit; }
    virtual void onCollisionEnter(const Collision&) { unused_ |= kCollisionEnterBit; }
    virtual void onDestroy() {}

    // For an update() with nothing to do until something happens: the engine stops calling it
    // until wakeUpdate(). A wake during the update pass before this component's turn still gets
    // that pass's call, so the calls made keep their order and sleeping is not seen by others.
    void sleepUpdate();
    void wakeUpdate();

    // The component's class name as written in log lines.
    virtual std::string_view typeName() const { return "Component"; }

private:
    friend class Engine;
    friend class GameObject;

    static constexpr std::uint8_t kFixedUpdateBit = 1, kUpdateBit = 2, kLateUpdateBit = 4;
    // The physics events' defaults mark them too, so contacts skip components without them.
    static constexpr std::uint8_t kTriggerEnterBit = 8, kTriggerExitBit = 16, kCollisionEnterBit = 32;

    GameObject* object_ = nullptr;
    std::uint64_t order_ = 0;  // creation order of the object, then addition order
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // onEnable has run and onDisable has not since
    bool destroying_ = false;
    std::uint8_t unused_ = 0;
    std::uint32_t timedCalls_ = 0;  // entries in the engine's timed calls: none, nothing to cancel
    std::uint8_t sleeping_ = 0;     // hooks asked to sleep (bits as unused_)
    // Hooks whose list entry was taken out while the component slept or was not live; it goes
    // back in sorted place when the component wakes or becomes live again.
    std::uint8_t parked_ = 0;
};

// `c` as a T, or null. A final class is matched by its exact type, which answers what a cast
// would for far less than a cast's walk of the class tree.
template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_final_v<T>) {
        const Component& held = *c;  // typeid of a bare dereference warns in the page's compiler
        return typeid(held) == typeid(T) ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}

}  // namespace ls
