// Destruction: requests are queued and carried out at the end of the frame, trees parents
// first, with onDisable and onDestroy, then the memory is freed.

#include "platform/core/engine.h"

#include <algorithm>
#include <string>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ls {

void Engine::destroy(GameObject* object, float delay) {
    if (!object || object->destroying_) return;
    if (delay > 0) {
        destroyQueue_.push_back({object, time_ + delay});
        return;
    }
    object->destroying_ = true;
    destroyQueue_.push_back({object, -1});
}

void Engine::destroy(Component* c) {
    if (!c || c->destroying_) return;
    c->destroying_ = true;
    // Its timed calls never fire once destruction is asked for.
    cancelCalls(*c, {}, true);
    componentDestroyQueue_.push_back(c);
}

void Engine::destroyNow(GameObject& root) {
    if (root.dead_) return;
    // Everything under root, parents before children. The list keeps its room between calls; a
    // nested call would start an empty one.
    thread_local std::vector<GameObject*> kept;
    std::vector<GameObject*> tree;
    tree.swap(kept);
    tree.clear();
    tree.push_back(&root);
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (Transform* k : tree[i]->transform_.children()) tree.push_back(k->owner_);
    for (GameObject* o : tree) o->destroying_ = o->dead_ = true;
    for (GameObject* o : tree)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.live_) disableComponent(c);
        }
    for (GameObject* o : tree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            c.destroying_ = true;
            if (c.awoken_) guarded(&c, "onDestroy", [&] { c.onDestroy(); });
            cancelCalls(c, {}, true);
            stopRoutinesOf(c);
        }
        o->activeInHierarchy_ = false;
    }
    anyDestroyed_ = true;
    tree.clear();
    if (tree.capacity() > kept.capacity()) kept.swap(tree);
}

void Engine::destroyComponentNow(Component& c) {
    if (c.live_) disableComponent(c);
    if (c.awoken_) guarded(&c, "onDestroy", [&] { c.onDestroy(); });
    cancelCalls(c, {}, true);
    stopRoutinesOf(c);
    unregisterHooks(c);
    auto& comps = c.object_->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->get() == &c) {
            comps.erase(it);
            break;
        }
}

void Engine::destroyQueued() {
    // Hooks run here may ask for more destruction; keep going until nothing is due, within reason:
    // a chain that never ends goes on next frame instead of hanging this one.
    // The lists keep their room between frames; a nested call would start empty ones.
    thread_local std::vector<Ref<GameObject>> keptDue;
    thread_local std::vector<Ref<Component>> keptComps;
    std::vector<Ref<GameObject>> due;
    std::vector<Ref<Component>> comps;
    due.swap(keptDue);
    comps.swap(keptComps);
    int round = 0;
    for (; round < kMaxDestroyRounds; ++round) {
        due.clear();
        // Those not yet due stay in the queue, in order.
        std::size_t later = 0;
        for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
            if (destroyQueue_[i].due <= time_)
                due.push_back(destroyQueue_[i].object);
            else if (later++ != i)
                destroyQueue_[later - 1] = destroyQueue_[i];
        }
        destroyQueue_.resize(later);
        comps.clear();
        comps.swap(componentDestroyQueue_);
        if (due.empty() && comps.empty()) break;
        for (auto& c : comps)
            if (Component* p = c.get(); p && !p->object_->dead_) destroyComponentNow(*p);
        for (auto& r : due)
            if (GameObject* o = r.get()) destroyNow(*o);
    }
    due.clear();
    comps.clear();
    if (due.capacity() > keptDue.capacity()) keptDue.swap(due);
    if (comps.capacity() > keptComps.capacity()) keptComps.swap(comps);
    const bool more = !componentDestroyQueue_.empty() ||
                      std::any_of(destroyQueue_.begin(), destroyQueue_.end(),
                                  [&](const PendingDestroy& p) { return p.due <= time_; });
    if (round == kMaxDestroyRounds && more)
        Log::platform().error("Destruction went on for " + std::to_string(kMaxDestroyRounds) +
                              " rounds in one frame; the rest waits for the next frame");
    freeDestroyed();
}

void Engine::freeDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    for (auto& o : objects_) {
        if (!o->dead_) continue;
        for (auto& c : o->components_) unregisterHooks(*c);
        // Detach destroyed subtrees from living parents before freeing anything.
        Transform* p = o->transform_.parent_;
        if (p && !p->owner_->dead_) p->removeChild(&o->transform_);
    }
    thread_local std::vector<std::unique_ptr<GameObject>> kept;
    std::vector<std::unique_ptr<GameObject>> dead;
    dead.swap(kept);
    std::erase_if(objects_, [&](std::unique_ptr<GameObject>& o) {
        if (!o->dead_) return false;
        dead.push_back(std::move(o));
        return true;
    });
    for (auto& o : dead) {
        o->transform_.parent_ = nullptr;
        o->transform_.children_.clear();
        o->transform_.childHoles_ = 0;
    }
    dead.clear();
    if (dead.capacity() > kept.capacity()) kept.swap(dead);
}

}  // namespace ls
