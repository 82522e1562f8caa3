#pragma once
// Base of everything a handle can point at: scene objects and components.

#include <cstdint>
#include <string>

namespace ls {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The name shown in log lines: a scene object's name, or a component's object name.
    virtual std::string objectName() const = 0;

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }

private:
    std::uint32_t slot_;
    std::uint32_t generation_;
};

namespace object_detail {
// The process-wide slot table, kept by Object's constructor and destructor (object.cpp). A handle
// is a slot plus the generation it was issued for; a slot's generation moves on when its object
// dies, so a reused slot never resolves to the wrong object. Entry 0 is never issued and holds no
// object, so a default handle resolves to null. Constant-initialised: reading it needs no guard.
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 0;
};
inline constinit const Slot* slots = nullptr;
inline constinit std::uint32_t slotCount = 0;
}  // namespace object_detail

// Resolves a slot and generation to a live object, or null once it has been destroyed. Main
// thread only; inline because every handle read goes through it.
inline Object* resolveObject(std::uint32_t slot, std::uint32_t generation) {
    if (slot >= object_detail::slotCount) return nullptr;
    const object_detail::Slot& s = object_detail::slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

}  // namespace ls
