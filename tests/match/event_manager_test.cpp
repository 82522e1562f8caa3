/*
 * Callbacks are put on the lists of four events, the events are raised and the calls counted. The
 * lists belong to the current engine, so each test needs an engine before it touches them and
 * starts with empty ones. Listener joins the size list by itself while it is enabled, which the
 * expected counts take into account.
 */
#include "match/event_manager.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace lodestone {
namespace {

struct Listener : ls::Component {
    int calls = 0;
    void OnSizeIncrease() { ++calls; }
    // A new delegate each time: unsubscribing works because two built from the same object and
    // method compare equal.
    OnSizedIncreased handler() { return {Delegate::of<&Listener::OnSizeIncrease>(this)}; }
    void onEnable() override { EventManager::OnSizedIncrease.subscribe(handler()); }
    void onDisable() override { EventManager::OnSizedIncrease.unsubscribe(handler()); }
};

struct EventManagerTest : testing::Test {
    ls::Engine engine;
};

TEST_F(EventManagerTest, RaisingWithNoListenerDoesNothing) {
    EventManager::OnPlayerRespawned();
    EventManager::OnGameStarted();
    EXPECT_EQ(EventManager::OnPlayerRespawn.count(), 0u);
}

TEST_F(EventManagerTest, ClearAllDropsTheListenersOfEveryEvent) {
    auto* l = engine.createObject("L").addComponent<Listener>();
    // The size event needs no line here, as Listener joined it when it was added; all four lists
    // have an entry before clearing.
    EventManager::OnGamePlay.subscribe({Delegate::of<&Listener::OnSizeIncrease>(l)});
    EventManager::OnGameFail.subscribe({Delegate::of<&Listener::OnSizeIncrease>(l)});
    EventManager::OnPlayerRespawn.subscribe({Delegate::of<&Listener::OnSizeIncrease>(l)});
    EventManager::clearAll();
    EventManager::OnGameStarted();
    EventManager::OnGameFailed();
    EventManager::OnPlayerSizedIncrease();
    EventManager::OnPlayerRespawned();
    EXPECT_EQ(l->calls, 0);
    EXPECT_EQ(EventManager::OnGamePlay.count() + EventManager::OnGameFail.count() +
                  EventManager::OnSizedIncrease.count() + EventManager::OnPlayerRespawn.count(),
              0u);
}

// A listener destroyed while still listed is not called; a new engine has lists of its own.
TEST_F(EventManagerTest, ADestroyedListenerIsSkippedAndANewEngineHasNoListeners) {
    auto* l = engine.createObject("L").addComponent<Listener>();
    EventManager::OnGamePlay.subscribe({Delegate::of<&Listener::OnSizeIncrease>(l)});
    engine.destroy(l->gameObject());
    engine.advanceFrame();
    EventManager::OnGameStarted();
    // The entry is still counted although its owner is gone: Listener's onDisable takes itself off
    // the size list only.
    EXPECT_EQ(EventManager::OnGamePlay.count(), 1u);
    {
        // While it lives, the second engine is the current one; afterwards the first engine's
        // lists count again.
        ls::Engine second;
        EXPECT_EQ(EventManager::OnGamePlay.count(), 0u);
    }
    EXPECT_EQ(EventManager::OnGamePlay.count(), 1u);
}

TEST_F(EventManagerTest, InactiveListenerStopsHearingAndTwiceSubscribedHearsTwice) {
    auto& obj = engine.createObject("Camera");
    auto* l = obj.addComponent<Listener>();
    EventManager::OnPlayerSizedIncrease();
    obj.setActive(false);
    EventManager::OnPlayerSizedIncrease();
    obj.setActive(true);
    EventManager::OnSizedIncrease.subscribe(l->handler());
    EventManager::OnPlayerSizedIncrease();
    // One call while active, none while inactive, then two: enabling subscribed it again and the
    // extra line added a second entry.
    EXPECT_EQ(l->calls, 3);
}

TEST_F(EventManagerTest, UnsubscribeRemovesTheLastEqualCallbackOnly) {
    auto* a = engine.createObject("A").addComponent<Listener>();
    auto* b = engine.createObject("B").addComponent<Listener>();
    EventManager::OnSizedIncrease.subscribe(a->handler());
    // The list is a, b, a at this point. One a goes, then b, and the last call finds nothing,
    // which leaves a single a.
    EventManager::OnSizedIncrease.unsubscribe(a->handler());
    EventManager::OnSizedIncrease.unsubscribe(b->handler());
    EventManager::OnSizedIncrease.unsubscribe(b->handler());  // not listed: nothing changes
    EventManager::OnPlayerSizedIncrease();
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 0);
}

TEST_F(EventManagerTest, ARaiseUnderWayKeepsTheListItStartedWith) {
    struct SelfRemover : ls::Component {
        int calls = 0;
        void Hear() {
            ++calls;
            EventManager::OnSizedIncrease.unsubscribe({Delegate::of<&SelfRemover::Hear>(this)});
        }
    };
    auto* a = engine.createObject("A").addComponent<SelfRemover>();
    // Adding Listener subscribes it, so the list becomes b, a. The removal counts from the second
    // raise on: a hears one and b both.
    auto* b = engine.createObject("B").addComponent<Listener>();
    EventManager::OnSizedIncrease.subscribe({Delegate::of<&SelfRemover::Hear>(a)});
    EventManager::OnPlayerSizedIncrease();
    EventManager::OnPlayerSizedIncrease();
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 2);
}

}  // namespace
}  // namespace lodestone
