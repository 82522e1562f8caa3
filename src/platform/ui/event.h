#pragma once
// Event<Args...>: a list of listeners the UI calls back (a button's click, a field's edit).
// Each listener call is guarded: an exception is logged and the remaining listeners still run.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/guarded.h"

namespace ls {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = std::uint64_t;

    Event() = default;
    // `context` (not owned; the owning component) and `where` name the event in error lines.
    Event(const Object* context, std::string where) : context_(context), where_(std::move(where)) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a listener, called after those already added; returns an id for removeListener.
    ListenerId addListener(Listener fn) {
        listeners_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    // Removes one listener; an unknown id is ignored.
    void removeListener(ListenerId id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Calls every listener present when the call began, in order; listeners may add or remove
    // listeners (taking effect from the next invoke).
    void invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& e : snapshot) {
            if (!e.fn) continue;
            guarded(context_, where_, [&] { e.fn(args...); });
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    ListenerId lastId_ = 0;
    const Object* context_ = nullptr;
    std::string where_ = "UI event listener";
};

}  // namespace ls
