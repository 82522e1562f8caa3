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

// Resolves a slot and generation to a live object, or null once it has been destroyed.
Object* resolveObject(std::uint32_t slot, std::uint32_t generation);

}  // namespace ls
