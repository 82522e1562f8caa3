// Hook lists and the start pass: which components get fixedUpdate, update and lateUpdate, in
// creation order, and start() before their first step or tick.

#include "platform/core/engine.h"

#include <algorithm>
#include <iterator>

#include "platform/core/engine_internal.h"

namespace ls {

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

void Engine::unpark(Component& c) {
    if (!c.live_) return;
    for (std::uint8_t bit : {Component::kFixedUpdateBit, Component::kUpdateBit, Component::kLateUpdateBit}) {
        if (!(c.parked_ & bit) || (c.sleeping_ & bit)) continue;
        c.parked_ &= static_cast<std::uint8_t>(~bit);
        hookList(bit).woken.push_back({c.order_, &c});
    }
}

void Engine::mergeWoken(HookList& list, std::size_t& i) {
    const std::uint64_t at = list.items[i].order;
    const auto mid = list.items.size();
    auto byOrder = [](const HookList::Item& a, const HookList::Item& b) { return a.order < b.order; };
    std::sort(list.woken.begin(), list.woken.end(), byOrder);
    // Into the kept list, as mergePending does: std::inplace_merge takes a buffer from the heap.
    // Equals keep the listed ones first, as it would.
    list.merged.clear();
    if (list.merged.capacity() < mid + list.woken.size())
        list.merged.reserve(std::max(2 * list.merged.capacity(), mid + list.woken.size() + 64));
    std::merge(list.items.begin(), list.items.end(), list.woken.begin(), list.woken.end(),
               std::back_inserter(list.merged), byOrder);
    list.items.swap(list.merged);
    list.woken.clear();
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
    if (!list.pending.empty()) {
        auto byOrder = [](const HookList::Item& a, const HookList::Item& b) { return a.order < b.order; };
        std::sort(list.pending.begin(), list.pending.end(), byOrder);
        // Merged into a kept list (std::inplace_merge would take a buffer from the heap); equals
        // keep the listed ones first, as an in-place merge does.
        list.merged.clear();
        if (list.merged.capacity() < list.items.size() + list.pending.size())
            list.merged.reserve(
                std::max(2 * list.merged.capacity(), list.items.size() + list.pending.size() + 64));
        std::merge(list.items.begin(), list.items.end(), list.pending.begin(), list.pending.end(),
                   std::back_inserter(list.merged), byOrder);
        list.items.swap(list.merged);
        list.pending.clear();
    }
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
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        Component* c = list.items[i].c;
        if (!c) continue;
        if (!c->live_ || (c->sleeping_ & Bit)) {
            list.items[i].c = nullptr;
            ++list.holes;
            c->parked_ |= Bit;
            continue;
        }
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
    while (!startQueue_.empty()) {
        queue.clear();
        queue.swap(startQueue_);
        ready.clear();
        for (auto& r : queue)
            if (Component* c = r.get(); c && c->live_ && !c->started_ && !doomed(*c)) ready.push_back(c);
        std::sort(ready.begin(), ready.end(),
                  [](Component* a, Component* b) { return a->order_ < b->order_; });
        for (Component* c : ready) {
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
