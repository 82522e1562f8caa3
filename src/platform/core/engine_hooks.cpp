// Hook lists and the start pass: which components get fixedUpdate, update and lateUpdate, in
// creation order, and start() before their first step or tick.

#include "platform/core/engine.h"

#include <algorithm>
#include <iterator>

#include "platform/core/engine_internal.h"

namespace ls {

// Calls the step and frame hooks of components in creation order, from one sorted list per hook. A
// new component waits in pending until mergePending sorts it in before a pass, and runHook then
// walks the list by index. Entries met during a pass are nulled, not erased, so positions hold;
// one that sleeps or is not live is parked until unpark puts it in woken. startPass runs start()
// for what enableComponent queued, and runHook passes over a component until its started_ is set.
void Engine::registerHooks(Component& c) {
    HookList::Item item{c.order_, &c};
    fixedList_->pending.push_back(item);
    updateList_->pending.push_back(item);
    lateList_->pending.push_back(item);
}

void Engine::unregisterHooks(Component& c) {
    for (HookList* list : {fixedList_.get(), updateList_.get(), lateList_.get()}) {
        auto& items = list->items;
        // A parked and woken entry may sit beside the hole it left, under the same order.
        auto it = std::lower_bound(items.begin(), items.end(), c.order_,
                                   [](const HookList::Item& a, std::uint64_t o) { return a.order < o; });
        for (; it != items.end() && it->order == c.order_; ++it)
            if (it->c == &c) {
                // Only the pointer goes. The order left behind keeps the list sorted for the
                // binary search, and a pass under way keeps its place.
                it->c = nullptr;
                ++list->holes;
            }
        std::erase_if(list->pending, [&](const HookList::Item& i) { return i.c == &c; });
        std::erase_if(list->woken, [&](const HookList::Item& i) { return i.c == &c; });
    }
    c.parked_ = 0;
    std::erase_if(startQueue_, [&](const Ref<Component>& r) { return r.get() == &c; });
}

Engine::HookList& Engine::hookList(std::uint8_t bit) {
    return bit == Component::kFixedUpdateBit ? *fixedList_
           : bit == Component::kUpdateBit    ? *updateList_
                                             : *lateList_;
}

// Needs live_ set first, as enableComponent does. A bit still asleep stays parked, and clearing
// the parked bit before the push means one parking gives one woken entry.
void Engine::unpark(Component& c) {
    if (!c.live_) return;
    for (std::uint8_t bit : {Component::kFixedUpdateBit, Component::kUpdateBit, Component::kLateUpdateBit}) {
        if (!(c.parked_ & bit) || (c.sleeping_ & bit)) continue;
        c.parked_ &= static_cast<std::uint8_t>(~bit);
        hookList(bit).woken.push_back({c.order_, &c});
    }
}

void Engine::HookList::mergeIn(std::vector<Item>& more) {
    auto byOrder = [](const Item& a, const Item& b) { return a.order < b.order; };
    std::sort(more.begin(), more.end(), byOrder);
    merged.clear();
    // Grown by doubling, as growth would, so a list a little longer each time is not made anew.
    if (const std::size_t n = items.size() + more.size(); merged.capacity() < n)
        merged.reserve(std::max(2 * merged.capacity(), n + 64));
    std::merge(items.begin(), items.end(), more.begin(), more.end(), std::back_inserter(merged), byOrder);
    // The old storage becomes the target of the next merge, so the two buffers take turns.
    items.swap(merged);
    more.clear();
}

// Keeps the pass on its current entry after the list shifts. With orders 10, 40, 70 at i = 1 and
// woken 20 and 60, the list becomes 10, 20, 40, 60, 70 and i becomes 2: 60 is still called in this
// pass, 20 waits for the next.
void Engine::mergeWoken(HookList& list, std::size_t& i) {
    const std::uint64_t at = list.items[i].order;
    list.mergeIn(list.woken);
    // The last entry of the current order: holes it left earlier may share the order.
    i = static_cast<std::size_t>(
            std::upper_bound(list.items.begin(), list.items.end(), at,
                             [](std::uint64_t o, const HookList::Item& a) { return o < a.order; }) -
            list.items.begin()) -
        1;
}

void Engine::mergePending(HookList& list) {
    if (!list.woken.empty()) list.pending.insert(list.pending.end(), list.woken.begin(), list.woken.end());
    list.woken.clear();
    if (!list.pending.empty()) list.mergeIn(list.pending);
    // Holes are squeezed out only here, before the walk begins, and only past a quarter: of 100
    // entries, 25 holes stay and 26 are removed.
    if (list.holes > list.items.size() / 4) {
        std::erase_if(list.items, [](const HookList::Item& i) { return i.c == nullptr; });
        list.holes = 0;
    }
}

template <std::uint8_t Bit>
void Engine::runHook(HookList& list) {
    mergePending(list);
    static constexpr const char* kName = Bit == Component::kFixedUpdateBit ? "fixedUpdate"
                                         : Bit == Component::kUpdateBit    ? "update"
                                                                           : "lateUpdate";
    // The size is read again each round because mergeWoken can lengthen the list. Pending entries
    // are not merged here, so a component attached by a hook waits for the next pass.
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        Component* c = list.items[i].c;
        if (!c) continue;
        if (!c->live_ || (c->sleeping_ & Bit)) {
            list.items[i].c = nullptr;
            ++list.holes;
            c->parked_ |= Bit;
            continue;
        }
        // Not parked: the entry stays listed, so the hook is called once start() has run.
        if (!c->started_ || doomed(*c)) continue;
        guarded(c, kName, [c] {
            if constexpr (Bit == Component::kFixedUpdateBit)
                c->fixedUpdate();
            else if constexpr (Bit == Component::kUpdateBit)
                c->update();
            else
                c->lateUpdate();
        });
        // The item may have been nulled by a destruction inside the hook; re-read it.
        if (list.items[i].c == c && (c->unused_ & Bit)) {
            // No parked bit is set, so unpark will not bring this entry back.
            list.items[i].c = nullptr;
            ++list.holes;
        }
        if (!list.woken.empty()) mergeWoken(list, i);
    }
}

template void Engine::runHook<Component::kFixedUpdateBit>(HookList&);
template void Engine::runHook<Component::kUpdateBit>(HookList&);
template void Engine::runHook<Component::kLateUpdateBit>(HookList&);

void Engine::startPass() {
    if (startQueue_.empty()) return;
    // The lists keep their room between frames; a nested pass would start empty ones.
    thread_local std::vector<Ref<Component>> keptQueue;
    thread_local std::vector<Component*> keptReady;
    std::vector<Ref<Component>> queue;
    std::vector<Component*> ready;
    queue.swap(keptQueue);
    ready.swap(keptReady);
    // A start() may enable further components; they are started in this same pass, as the next
    // round's batch.
    while (!startQueue_.empty()) {
        queue.clear();
        queue.swap(startQueue_);
        ready.clear();
        for (auto& r : queue)
            if (Component* c = r.get(); c && c->live_ && !c->started_ && !doomed(*c)) ready.push_back(c);
        std::sort(ready.begin(), ready.end(),
                  [](Component* a, Component* b) { return a->order_ < b->order_; });
        for (Component* c : ready) {
            // Checked again because an earlier start() may have disabled or doomed this one, and a
            // component enabled twice is queued twice. One disabled before its start is queued
            // again by enableComponent.
            if (c->started_ || !c->live_ || doomed(*c)) continue;
            c->started_ = true;
            guarded(c, "start", [&] { c->start(); });
        }
    }
    queue.clear();
    ready.clear();
    if (queue.capacity() > keptQueue.capacity()) keptQueue.swap(queue);
    if (ready.capacity() > keptReady.capacity()) keptReady.swap(ready);
}

}  // namespace ls
