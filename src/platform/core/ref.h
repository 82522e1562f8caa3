#pragma once
// Non-owning handles between scene objects and components that know whether their target lives.

#include <cstdint>
#include <type_traits>

#include "platform/core/object.h"

namespace ls {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Refers to `target` (null gives an empty handle).
    Ref(T* target) {
        if (target) {
            slot_ = target->slot();
            generation_ = target->generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    // The target, or null once it has been destroyed (destruction is at the end of a frame).
    T* get() const {
        Object* o = resolveObject(slot_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    // Needs no complete T, so a header can test a handle to a type it only declares.
    explicit operator bool() const { return resolveObject(slot_, generation_) != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { slot_ = generation_ = 0; }

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace ls
