#pragma once
// Textures and meshes made in code may wait for their first use while nothing draws; this keeps
// the ones still waiting, for their makers (texture.cpp, mesh.cpp) and a window that opens.

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/core/engine.h"

namespace ls::render_detail {

// Whether something made now may wait for its first use: the current engine draws nothing.
inline bool nothingDraws() {
    const Engine* e = Engine::current();
    return e && !e->visuals();
}

// The `T`s made to wait and not made yet. The list is never freed: kept assets (they outlive
// scenes) may end after it at exit.
template <class T>
class Waiting {
public:
    static void add(const T* t) { list().push_back(t); }
    static void remove(const T* t) { std::erase(list(), t); }
    // Makes each with `make`, which takes it off the list.
    template <class F>
    static void makeAll(F make) {
        while (!list().empty()) make(*list().back());
    }
    // Takes `t` off the list and runs its `maker` on it, taken out first: making goes through the
    // accessors, which must not start it again.
    static void make(const T& t, std::function<void(T&)>& maker) {
        const auto taken = std::move(maker);
        maker = nullptr;
        remove(&t);
        taken(const_cast<T&>(t));
    }

private:
    static std::vector<const T*>& list() {
        static auto* kept = new std::vector<const T*>;
        return *kept;
    }
};

}  // namespace ls::render_detail
