// The frame's order and the scheduler at its edges: calls due exactly now, ties, catching up,
// waits that end on the right frame, and the clock's own limits.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/recorder.h"

namespace ls {
namespace {

using test::Journal;
using test::Recorder;

// A sixteenth of a second is exact in binary, so due times land exactly on frames.
constexpr double kExactFrame = 0.0625;

struct Caller : Component {};

// ------------------------------------------------------------------ the order of one frame

TEST(EngineFrame, UpdateThenCallsRoutinesAndTweensThenLateUpdate) {
    struct Ticker : Component {
        Journal* j;
        explicit Ticker(Journal* journal) : j(journal) {}
        void start() override {
            invoke("Call", 0, [this] { j->push_back("call"); });
            startCoroutine([](Journal& jj) -> Routine {
                co_await NextFrame{};
                jj.push_back("routine");
            }(*j));
        }
        void update() override { j->push_back("update"); }
        void lateUpdate() override { j->push_back("lateUpdate"); }
    };
    Engine engine;
    Journal j;
    auto& obj = engine.createObject("A");
    obj.addComponent<Ticker>(&j);
    engine.tweens().moveLocalX(obj, 1, 1).setOnUpdate([&](float) { j.push_back("tween"); });
    engine.advanceFrame();
    EXPECT_EQ(j, (Journal{"update", "call", "tween", "lateUpdate"}));
    j.clear();
    engine.advanceFrame();
    EXPECT_EQ(j, (Journal{"update", "routine", "tween", "lateUpdate"}));
}

// Made in a physics step, a component starts before its next step and before its first tick.
TEST(EngineFrame, ComponentMadeInAStepStartsBeforeItsNextStepAndItsFirstTick) {
    struct Maker : Component {
        Journal* j;
        int steps = 0;
        explicit Maker(Journal* journal) : j(journal) {}
        void fixedUpdate() override {
            j->push_back("step" + std::to_string(++steps));
            if (steps == 1) engine().createObject("B").addComponent<Recorder>(*j, "B");
        }
    };
    struct Case {
        double frame;
        Journal expected;
    };
    const Case cases[] = {
        {0.04,
         {"step1", "B.awake", "B.onEnable", "B.start", "step2", "B.fixedUpdate", "B.update", "B.lateUpdate"}},
        {0.02, {"step1", "B.awake", "B.onEnable", "B.start", "B.update", "B.lateUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Engine engine;
        Journal j;
        engine.createObject("A").addComponent<Maker>(&j);
        engine.advanceFrame(c.frame);
        EXPECT_EQ(j, c.expected);
    }
}

// A sleeping update and a component that is not live leave the pass's list; whatever wakes them,
// and whenever, the calls made must be exactly those made to a component that stays in the list
// and returns at once while it has nothing to do.
TEST(EngineFrame, SleepingAndInactiveUpdatesAreCalledAsIfTheyHadStayed) {
    struct Ticker : Component {
        Journal* j = nullptr;
        std::string label;
        bool sleeps = false;  // false: the reference that stays in the list
        bool idle = false;
        std::function<void()> action;
        void update() override {
            if (idle) {
                if (sleeps) sleepUpdate();
                return;
            }
            j->push_back(label);
            if (action) std::exchange(action, nullptr)();
        }
        void setIdle(bool v) {
            idle = v;
            if (!v) wakeUpdate();
        }
    };
    auto run = [](bool sleeps) {
        Engine engine;
        Journal j;
        std::vector<Ticker*> t;
        for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
            auto* k = engine.createObject(name).addComponent<Ticker>();
            k->j = &j;
            k->label = name;
            k->sleeps = sleeps;
            t.push_back(k);
        }
        auto frame = [&] {
            engine.advanceFrame(0.02);
            j.push_back("|");
        };
        frame();
        for (int i : {1, 3, 4}) t[i]->setIdle(true);
        frame();
        frame();
        // C wakes one sleeper before it (its turn has passed) and one after it (called this pass).
        t[2]->action = [&] {
            t[4]->setIdle(false);
            t[1]->setIdle(false);
        };
        frame();
        frame();
        // Out of the list while inactive; back in the same pass when an earlier one brings it back.
        t[5]->gameObject()->setActive(false);
        frame();
        t[0]->action = [&] { t[5]->gameObject()->setActive(true); };
        // Back beside the hole it left, F wakes one more: its own place in the pass must hold.
        t[5]->action = [&] { t[3]->setIdle(false); };
        frame();
        // A sleeper that is deactivated, woken while inactive, then activated again.
        t[3]->setIdle(true);
        t[4]->setIdle(true);
        frame();
        t[4]->gameObject()->setActive(false);
        t[4]->setIdle(false);
        frame();
        t[4]->gameObject()->setActive(true);
        frame();
        // Woken and then destroyed in the same pass; a sleeper destroyed while out of the list.
        t[4]->setIdle(true);
        frame();
        t[0]->action = [&] {
            t[4]->setIdle(false);
            engine.destroy(t[4]->gameObject());
        };
        engine.destroy(t[3]->gameObject());
        frame();
        frame();
        return j;
    };
    const Journal reference = run(false);
    EXPECT_EQ(run(true), reference);
    EXPECT_EQ(reference,
              (Journal{"A", "B", "C", "D", "E", "F", "|", "A", "C", "F", "|", "A", "C", "F", "|", "A", "C",
                       "E", "F", "|", "A", "B", "C", "E", "F", "|", "A", "B", "C", "E", "|", "A", "B", "C",
                       "E", "F", "|", "A", "B", "C", "F", "|", "A", "B", "C", "F", "|", "A", "B", "C", "E",
                       "F", "|", "A", "B", "C", "F", "|", "A", "B", "C", "F", "|", "A", "B", "C", "F", "|"}));
}

// ------------------------------------------------------------------ timed calls

TEST(EngineScheduler, ACallDueExactlyNowRunsInThisFrame) {
    Engine engine;
    auto* c = engine.createObject("A").addComponent<Caller>();
    std::vector<std::uint64_t> firedIn;
    c->invoke("Now", 0, [&] { firedIn.push_back(engine.frameCount()); });
    c->invoke("TwoFrames", 2 * kExactFrame, [&] { firedIn.push_back(engine.frameCount()); });
    for (int i = 0; i < 4; ++i) engine.advanceFrame(kExactFrame);
    EXPECT_EQ(firedIn, (std::vector<std::uint64_t>{1, 2}));
}

TEST(EngineScheduler, CallsRunInDueOrderAndTiesInTheOrderTheyWereMade) {
    Engine engine;
    auto* c = engine.createObject("A").addComponent<Caller>();
    Journal j;
    for (const char* name : {"late", "tie1", "tie2", "early", "tie3"}) {
        const float delay = std::string(name) == "late"    ? 0.09f
                            : std::string(name) == "early" ? 0.01f
                                                           : 0.05f;
        c->invoke(name, delay, [&j, name] { j.push_back(name); });
    }
    engine.advanceFrame(0.1);
    EXPECT_EQ(j, (Journal{"early", "tie1", "tie2", "tie3", "late"}));
}

TEST(EngineScheduler, ACallMadeByACallWaitsForTheNextPassAndACancelledOneNeverComesBack) {
    Engine engine;
    auto* c = engine.createObject("A").addComponent<Caller>();
    auto* other = engine.createObject("B").addComponent<Caller>();
    Journal j;
    other->invoke("far", 0.3f, [&j] { j.push_back("far"); });
    c->invoke("outer", 0, [&] {
        j.push_back("outer");
        c->invoke("inner", 0, [&j] { j.push_back("inner"); });
    });
    engine.advanceFrame(kExactFrame);
    EXPECT_EQ(j, (Journal{"outer"}));
    other->cancelInvoke("far");
    EXPECT_FALSE(other->isInvoking());
    // Calls made and ended around the cancelled one reuse their entries; it still never fires.
    for (int i = 0; i < 6; ++i)
        c->invoke("n", 0.05f * static_cast<float>(5 - i), [&j, i] { j.push_back(std::to_string(i)); });
    for (int f = 0; f < 8; ++f) engine.advanceFrame(kExactFrame);
    EXPECT_EQ(j, (Journal{"outer", "inner", "5", "4", "3", "2", "1", "0"}));
    EXPECT_FALSE(c->isInvoking());
}

TEST(EngineScheduler, ARepeatingCallBehindCatchesUpWithoutDrifting) {
    Engine engine;
    auto* c = engine.createObject("A").addComponent<Caller>();
    std::vector<int> perFrame;
    int n = 0;
    c->invokeRepeating("Tick", 0.03f, 0.03f, [&] { ++n; });
    for (int i = 0; i < 10; ++i) {
        n = 0;
        engine.advanceFrame(0.1);
        perFrame.push_back(n);
    }
    // Due at 0.03, 0.06, ... 0.99: three or four a frame, on the period's grid, not the frames'.
    EXPECT_EQ(perFrame, (std::vector<int>{3, 3, 4, 3, 3, 4, 3, 3, 4, 3}));
}

// ------------------------------------------------------------------ routines

TEST(EngineScheduler, AWaitStartedInATickNeverEndsInThatFrame) {
    Engine engine;
    struct Starter : Component {
        std::uint64_t startedIn = 0, resumedIn = 0;
        void start() override {
            startedIn = engine().frameCount();
            startCoroutine([](Starter& s) -> Routine {
                co_await WaitForSeconds{0};
                s.resumedIn = s.engine().frameCount();
            }(*this));
        }
    };
    auto* s = engine.createObject("A").addComponent<Starter>();
    for (int i = 0; i < 3; ++i) engine.advanceFrame();
    EXPECT_EQ(s->startedIn, 1u);
    EXPECT_EQ(s->resumedIn, 2u);
}

TEST(EngineScheduler, AGameTimeWaitEndsOnTheFrameThatReachesIt) {
    struct Case {
        float seconds;
        std::uint64_t frame;  // started in frame 1's start pass, at game time 0.0625
    };
    const Case cases[] = {{0.0625f, 2}, {0.125f, 3}, {0.1f, 3}, {0.13f, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Engine engine;
        struct Waiter : Component {
            float seconds = 0;
            std::uint64_t resumedIn = 0;
            void start() override {
                startCoroutine([](Waiter& w) -> Routine {
                    co_await WaitForSeconds{w.seconds};
                    w.resumedIn = w.engine().frameCount();
                }(*this));
            }
        };
        auto* w = engine.createObject("A").addComponent<Waiter>();
        w->seconds = c.seconds;
        for (int i = 0; i < 6; ++i) engine.advanceFrame(kExactFrame);
        EXPECT_EQ(w->resumedIn, c.frame);
    }
}

// ------------------------------------------------------------------ the clock

TEST(EngineClock, AFrameCappedAtEightStepsKeepsItsPartStep) {
    struct Counter : Component {
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    Engine engine;
    auto* c = engine.createObject("C").addComponent<Counter>();
    engine.setTimeScale(1.95f);  // 0.195 s of game time: 9.75 steps due, 8 run, 0.015 s kept
    engine.advanceFrame(0.1);
    EXPECT_EQ(c->steps, 8);
    engine.setTimeScale(1);
    engine.advanceFrame(0.01);  // 0.015 + 0.01: one more step
    EXPECT_EQ(c->steps, 9);
}

TEST(EngineClock, ANegativeFrameAdvancesNothing) {
    struct Counter : Component {
        int steps = 0;
        void fixedUpdate() override { ++steps; }
    };
    Engine engine;
    auto* c = engine.createObject("C").addComponent<Counter>();
    engine.advanceFrame(0.05);
    const double time = engine.time(), real = engine.realtimeSinceStartup(), running = engine.runningTime();
    engine.advanceFrame(-1);
    EXPECT_EQ(engine.time(), time);
    EXPECT_EQ(engine.realtimeSinceStartup(), real);
    EXPECT_EQ(engine.runningTime(), running);
    EXPECT_EQ(engine.deltaTime(), 0);
    engine.advanceFrame(0.02);  // the 0.01 left from the first frame is still there
    EXPECT_EQ(c->steps, 3);
}

TEST(EngineClock, RunForRunsTheFramesThatFitAndNoMore) {
    struct Case {
        double frame;
        double seconds;
        std::uint64_t frames;
    };
    const Case cases[] = {{0.25, 1, 4}, {1.0 / 60, 1, 60}, {1.0 / 60, 0.5, 30}, {0.25, 0.9, 4}, {0.25, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " x " << c.seconds);
        Engine engine(EngineSettings{.fixedFrame = c.frame});
        engine.runFor(c.seconds);
        EXPECT_EQ(engine.frameCount(), c.frames);
    }
}

}  // namespace
}  // namespace ls
