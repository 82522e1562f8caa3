#include "platform/core/object.h"

#include <vector>

namespace ls {

namespace {
using object_detail::Slot;

struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never issued: a default handle is null
    std::vector<std::uint32_t> free;
};

// Never freed: objects held by other statics may die after this unit's statics are gone.
SlotTable& table() {
    static SlotTable* t = new SlotTable;
    return *t;
}

void publish(const SlotTable& t) {
    object_detail::slots = t.slots.data();
    object_detail::slotCount = static_cast<std::uint32_t>(t.slots.size());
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
        publish(t);  // the vector may have moved
        // Room for every slot to be freed, so a death never grows the free list.
        if (t.free.capacity() < t.slots.capacity()) t.free.reserve(t.slots.capacity());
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

}  // namespace ls
