#pragma once
// The arena's match events: four parameterless multicast events with static members only. Each
// list is immutable and replaced whole, so a raise under way keeps calling the list it started
// with even if a listener subscribes or unsubscribes meanwhile. Main thread only.

#include <memory>
#include <vector>


namespace lodestone {

// A callback: a target object plus one of its methods. Two delegates are equal when both match.
class Delegate {
public:
    Delegate() = default;
    template <auto Method, class T>
    static Delegate of(T* target) {
        Delegate d;
        d.target_ = target;
        d.thunk_ = [](void* t) { (static_cast<T*>(t)->*Method)(); };
        return d;
    }
    void operator()() const { thunk_(target_); }
    bool operator==(const Delegate& o) const { return target_ == o.target_ && thunk_ == o.thunk_; }
    explicit operator bool() const { return thunk_ != nullptr; }

private:
    void* target_ = nullptr;
    void (*thunk_)(void*) = nullptr;
};

// Handler types of the four events; the same shape, distinct types.
struct OnGameStart : Delegate {};
struct OnGameOver : Delegate {};
struct OnSizedIncreased : Delegate {};
struct OnRespawn : Delegate {};

template <class Handler>
class MatchEvent {
public:
    // Appends; the same callback may be listed more than once.
    void subscribe(Handler h) {
        update([&](std::vector<Handler>& list) { list.push_back(h); });
    }
    // Removes the last equal callback; one that is not listed changes nothing.
    void unsubscribe(Handler h) {
        update([&](std::vector<Handler>& list) {
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                if (*it == h) {
                    list.erase(std::next(it).base());
                    return;
                }
        });
    }
    // Calls every callback in subscription order; nothing when the list is empty.
    void raise() const {
        const std::shared_ptr<const List> list = list_;  // held: a listener may replace list_
        if (!list) return;
        for (const Handler& h : *list) h();
    }
    std::size_t count() const { return list_ ? list_->size() : 0; }
    void clear() { list_ = nullptr; }

private:
    using List = std::vector<Handler>;
    template <class Edit>
    void update(Edit edit) {
        List next = list_ ? *list_ : List{};
        edit(next);
        // An empty list is kept as no list at all.
        list_ = next.empty() ? nullptr : std::make_shared<const List>(std::move(next));
    }
    std::shared_ptr<const List> list_;
};

class EventManager {
public:
    static inline MatchEvent<OnGameStart> OnGamePlay;
    static inline MatchEvent<OnGameOver> OnGameFail;
    static inline MatchEvent<OnSizedIncreased> OnSizedIncrease;
    static inline MatchEvent<OnRespawn> OnPlayerRespawn;

    static void OnGameStarted() { OnGamePlay.raise(); }
    static void OnGameFailed() { OnGameFail.raise(); }
    static void OnPlayerSizedIncrease() { OnSizedIncrease.raise(); }
    static void OnPlayerRespawned() { OnPlayerRespawn.raise(); }

    // Drops every listener of the four events at once. The delegates point at their components, so
    // a test (or benchmark) that ends its engine clears them before the next one starts.
    static void clearAll() {
        OnGamePlay.clear();
        OnGameFail.clear();
        OnSizedIncrease.clear();
        OnPlayerRespawn.clear();
    }
};

}  // namespace lodestone
