#pragma once
// The engine's internals, shared by its units (engine*.cpp) and seen by nobody else:
//   engine.cpp            its life and the frame
//   engine_objects.cpp    objects and finds, components joining, activation
//   engine_hooks.cpp      the hook lists and the start pass
//   engine_scheduler.cpp  timed and repeating calls, routines, the scheduler pass
//   engine_scenes.cpp     the registry, scene builds and loads, closing the scenes
//   engine_destroy.cpp    the destruction queue

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace ls {

struct Engine::TimedCall {
    Ref<Component> owner;
    const Component* ownerPtr;
    std::string name;
    std::function<void()> fn;
    double due;
    float period;
    bool repeating;
    bool cancelled = false;
    std::uint64_t seq;
    std::size_t slot;  // its place in calls_
};
struct Engine::RoutineEntry {
    std::uint64_t id;
    std::uint64_t suspendFrame = 0;
    Ref<Component> owner;
    const Component* ownerPtr;
    Routine::Handle handle;
    std::shared_ptr<bool> finished;
    bool running = false;
    bool stopped = false;
};
// Components that may want a hook, sorted by order. Removal nulls the entry (the order stays
// as its sort key); additions wait in `pending` until the next pass so a pass never shifts. A
// component that is not live or sleeps has its entry taken out when a pass meets it; it comes
// back through `woken`, merged at the next pass or, during a pass, at once (a woken entry past
// the current one is then still called in this pass, as it would have been had it stayed).
struct Engine::HookList {
    struct Item {
        std::uint64_t order;
        Component* c;
    };
    std::vector<Item> items;
    std::vector<Item> pending;
    std::vector<Item> woken;
    std::vector<Item> merged;  // the merges' target, kept for its room
    std::size_t holes = 0;
    // Sorts `more` into `items` by order, equals keeping the listed ones first (as an in-place merge
    // would, without its buffer from the heap), and empties `more`.
    void mergeIn(std::vector<Item>& more);
    // Components sleep and wake all match long: the lists that carry them have room from the start.
    HookList() {
        pending.reserve(256);
        woken.reserve(256);
    }
};

}  // namespace ls
