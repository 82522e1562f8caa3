#include "platform/core/object.h"

#include <vector>

namespace ls {

namespace {
// A process-wide slot table: a handle is a slot index plus the generation it was issued for, so a
// reused slot never resolves to the wrong object. Main thread only.
struct SlotTable {
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> slots{Slot{}};  // slot 0 is never issued: a default handle is null
    std::vector<std::uint32_t> free;
};

SlotTable& table() {
    static SlotTable t;
    return t;
}
}  // namespace

Object::Object() {
    auto& t = table();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    auto& s = t.slots[slot_];
    s.object = this;
    generation_ = ++s.generation;
}

Object::~Object() {
    auto& t = table();
    t.slots[slot_].object = nullptr;
    ++t.slots[slot_].generation;
    t.free.push_back(slot_);
}

Object* resolveObject(std::uint32_t slot, std::uint32_t generation) {
    auto& t = table();
    if (slot == 0 || slot >= t.slots.size()) return nullptr;
    const auto& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

}  // namespace ls
