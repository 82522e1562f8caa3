#pragma once
// The arena's match events: five parameterless multicast events with static members only. Each
// list is immutable and replaced whole, so a raise under way keeps calling the list it started
// with even if a listener subscribes or unsubscribes meanwhile. Main thread only. The lists are
// the current engine's (engine.h: run state): a new engine starts with none.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace lodestone {

// A callback: a handle to a target component plus one of its methods. Two delegates are equal
// when both match. Once the target is destroyed, calling the delegate does nothing.
class Delegate {
public:
    Delegate() = default;
    template <auto Method, class T>
    static Delegate of(T* target) {
        Delegate d;
        d.target_ = target;
        d.thunk_ = [](ls::Object* t) { (static_cast<T*>(t)->*Method)(); };
        return d;
    }
    void operator()() const {
        if (ls::Object* t = target_.get()) thunk_(t);
    }
    bool operator==(const Delegate& o) const { return target_ == o.target_ && thunk_ == o.thunk_; }
    explicit operator bool() const { return thunk_ != nullptr; }

private:
    ls::Ref<ls::Object> target_;
    void (*thunk_)(ls::Object*) = nullptr;
};

// Handler types of the five events; the same shape, distinct types.
struct OnGameStart : Delegate {};
struct OnGameOver : Delegate {};
struct OnSizedIncreased : Delegate {};
struct OnRespawn : Delegate {};
// The player caught: EventManager::caughtBy() names the catcher.
struct OnCaught : Delegate {};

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

// The five lists of a run, and who caught the player last.
struct MatchEventLists final : ls::EngineSystem {
    explicit MatchEventLists(ls::Engine&) {}
    MatchEvent<OnGameStart> gamePlay;
    MatchEvent<OnGameOver> gameFail;
    MatchEvent<OnSizedIncreased> sizedIncrease;
    MatchEvent<OnRespawn> playerRespawn;
    MatchEvent<OnCaught> playerCaught;
    std::string caughtBy;  // the scene-object name of the player's last catcher
};

// One event of EventManager: forwards to its list in the current engine.
template <class Handler, MatchEvent<Handler> MatchEventLists::*List>
struct MatchEventOfRun {
    static MatchEvent<Handler>& list() { return ls::Engine::get().system<MatchEventLists>().*List; }
    void subscribe(Handler h) const { list().subscribe(h); }
    void unsubscribe(Handler h) const { list().unsubscribe(h); }
    void raise() const { list().raise(); }
    std::size_t count() const { return list().count(); }
    void clear() const { list().clear(); }
};

class EventManager {
public:
    static constexpr MatchEventOfRun<OnGameStart, &MatchEventLists::gamePlay> OnGamePlay{};
    static constexpr MatchEventOfRun<OnGameOver, &MatchEventLists::gameFail> OnGameFail{};
    static constexpr MatchEventOfRun<OnSizedIncreased, &MatchEventLists::sizedIncrease> OnSizedIncrease{};
    static constexpr MatchEventOfRun<OnRespawn, &MatchEventLists::playerRespawn> OnPlayerRespawn{};
    static constexpr MatchEventOfRun<OnCaught, &MatchEventLists::playerCaught> OnPlayerCaught{};
    static const std::string& caughtBy() { return lists().caughtBy; }

    static void OnGameStarted() { OnGamePlay.raise(); }
    static void OnGameFailed() { OnGameFail.raise(); }
    static void OnPlayerSizedIncrease() { OnSizedIncrease.raise(); }
    static void OnPlayerRespawned() { OnPlayerRespawn.raise(); }
    static void OnPlayerCaughtBy(const std::string& catcher) {
        lists().caughtBy = catcher;
        OnPlayerCaught.raise();
    }

    // Drops every listener of the five events at once.
    static void clearAll() {
        OnGamePlay.clear();
        OnGameFail.clear();
        OnSizedIncrease.clear();
        OnPlayerRespawn.clear();
        OnPlayerCaught.clear();
        lists().caughtBy.clear();
    }

private:
    static MatchEventLists& lists() { return ls::Engine::get().system<MatchEventLists>(); }
};

}  // namespace lodestone
