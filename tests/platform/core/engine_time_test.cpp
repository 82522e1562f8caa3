// The engine contract for time: physics steps and time scale, timed and repeating calls,
// routines, tweens and the random generator.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/recorder.h"

namespace ls {
namespace {

using test::Journal;
using test::Recorder;

// Steps are counted over a whole run because time left over in one frame carries into the next. At
// 1/144 s a frame is shorter than the 0.02 s step, so many frames run no step, yet 144 of them
// still add up to 50.
TEST(EngineTime, PhysicsStepCountsForOneSecondAtSeveralFrameRates) {
    struct Case {
        double frame;
        float scale;
        int frames;
        // The total over all frames. At scale 0.5, 60 frames of 1/60 s make 0.5 s of game time,
        // which is 25 steps.
        int steps;
    };
    const Case cases[] = {
        {1.0 / 30, 1, 30, 50},    {1.0 / 60, 1, 60, 50},
        {1.0 / 144, 1, 144, 50},  {0.25, 1, 4, 20},  // frames clamp to 0.1 s of game time: 5 steps each
        {0.1, 4, 10, 80},                            // 0.4 s a frame wants 20 steps; the cap keeps 8
        {1.0 / 60, 0.5f, 60, 25}, {1.0 / 60, 0, 60, 0},
    };
    for (const auto& c : cases) {
        struct Counter : Component {
            int* steps;
            explicit Counter(int* s) : steps(s) {}
            void fixedUpdate() override { ++*steps; }
        };
        // A new engine for each case, so no leftover time from one case adds a step to the next.
        Engine engine;
        int steps = 0;
        engine.createObject("C").addComponent<Counter>(&steps);
        engine.setTimeScale(c.scale);
        for (int i = 0; i < c.frames; ++i) engine.advanceFrame(c.frame);
        EXPECT_EQ(steps, c.steps) << "frame " << c.frame << " scale " << c.scale;
    }
}

TEST(EngineTime, TimeScaleSetToZeroInsideAStepEndsTheFrameSteps) {
    struct Stopper : Component {
        int steps = 0;
        void fixedUpdate() override {
            // Called from inside the step loop, which has to look at the scale again before each
            // step: three of the five due steps are dropped.
            if (++steps == 2) engine().setTimeScale(0);
        }
    };
    Engine engine;
    auto* s = engine.createObject("S").addComponent<Stopper>();
    engine.advanceFrame(0.1);  // five steps due
    EXPECT_EQ(s->steps, 2);
    engine.advanceFrame(0.1);
    EXPECT_EQ(s->steps, 2);
    engine.setTimeScale(1);
    // 0.02 s pays for exactly one step, taking the count from 2 to 3. Had the three dropped steps
    // been kept as a debt, it would reach 6.
    engine.advanceFrame(0.02);  // the cut-off steps are not made up
    EXPECT_EQ(s->steps, 3);
}

// A paused game still gets update() every frame, with a delta of exactly 0, so menus can react.
// Game time stands still while real time goes on.
TEST(EngineTime, TimeScaleZeroKeepsTicksWithZeroDelta) {
    struct Ticker : Component {
        std::vector<float> deltas;
        void update() override { deltas.push_back(engine().deltaTime()); }
    };
    Engine engine;
    auto* t = engine.createObject("T").addComponent<Ticker>();
    engine.setTimeScale(0);
    engine.advanceFrame();
    engine.advanceFrame();
    EXPECT_EQ(t->deltas, (std::vector<float>{0, 0}));
    EXPECT_EQ(engine.time(), 0);
    EXPECT_GT(engine.realtimeSinceStartup(), 0);
}

// ------------------------------------------------------------------ timed calls

struct Caller : Component {
    // Raised only by the callbacks the tests hand in; the component does nothing by itself.
    int fired = 0;
    void awake() override {}
};

TEST(EngineTimedCalls, FireWhileTheObjectIsInactive) {
    Engine engine;
    auto& obj = engine.createObject("Metal");
    auto* c = obj.addComponent<Caller>();
    // The call belongs to the component but does not depend on its object being active, so an
    // object can switch itself back on this way.
    c->invoke("RespawnObject", 0.5f, [&] {
        ++c->fired;
        obj.setActive(true);
    });
    obj.setActive(false);
    // A default frame is 1/60 s: 29 frames make 0.483 s, short of the 0.5 s delay, and the 30th
    // reaches it.
    for (int i = 0; i < 29; ++i) engine.advanceFrame();
    EXPECT_EQ(c->fired, 0);
    engine.advanceFrame();
    EXPECT_EQ(c->fired, 1);
    EXPECT_TRUE(obj.activeSelf());
}

TEST(EngineTimedCalls, NeverFireAfterTheComponentIsDestroyed) {
    Engine engine;
    auto& obj = engine.createObject("A");
    auto* c = obj.addComponent<Caller>();
    int fired = 0;
    c->invoke("Later", 0.1f, [&] { ++fired; });
    // Asked for before any frame has run, while the call is still pending. The 30 frames cover 0.5
    // s, well past its 0.1 s delay.
    engine.destroy(c);
    for (int i = 0; i < 30; ++i) engine.advanceFrame();
    EXPECT_EQ(fired, 0);
}

TEST(EngineTimedCalls, RepeatingCallsKeepTheirPeriodAndCanBeCancelled) {
    Engine engine;
    auto* c = engine.createObject("HUD").addComponent<Caller>();
    int ticks = 0;
    c->invokeRepeating("Timer", 1.0f, 1.0f, [&] { ++ticks; });
    // 181 frames, with calls due at 1, 2 and 3 s. The extra frame keeps rounding in the summed
    // time from pushing the third call out of the loop.
    for (int i = 0; i < 60 * 3 + 1; ++i) engine.advanceFrame();  // just past 3 s
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(c->isInvoking("Timer"));
    c->cancelInvoke("Timer");
    // Without a name the question covers every pending call of the component.
    EXPECT_FALSE(c->isInvoking());
    for (int i = 0; i < 120; ++i) engine.advanceFrame();
    EXPECT_EQ(ticks, 3);
}

// The engine skips components it counts no calls for, so the count must follow every way a call
// comes and goes: fired, cancelled by name, cancelled all at once, called again from its own call.
TEST(EngineTimedCalls, InvokingFollowsCallsAsTheyFireAndAreCancelled) {
    Engine engine;
    auto* c = engine.createObject("A").addComponent<Caller>();
    auto* other = engine.createObject("B").addComponent<Caller>();
    int fired = 0;
    EXPECT_FALSE(c->isInvoking());
    // Due after 3 frames (0.05 s), so it has fired by the fourth. It adds a call while the engine
    // is in the middle of firing this one, and the new call counts its delay from then, so it is
    // still pending after 4 frames and gone after 8.
    c->invoke("Once", 0.05f, [&] {
        ++fired;
        c->invoke("Again", 0.05f, [&] { ++fired; });
    });
    // Due at 10 s, far beyond the roughly 1.7 s this test runs, so it must still be pending at the
    // end.
    other->invoke("Theirs", 10, [] {});
    for (int i = 0; i < 4; ++i) engine.advanceFrame();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(c->isInvoking("Once")) << "a call that fired is gone";
    EXPECT_TRUE(c->isInvoking("Again"));
    for (int i = 0; i < 4; ++i) engine.advanceFrame();
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(c->isInvoking());
    c->invoke("X", 1, [&] { ++fired; });
    c->invoke("Y", 1, [&] { ++fired; });
    // Cancelling by name leaves the component's other calls alone, so the count drops by one and
    // not to zero.
    c->cancelInvoke("X");
    EXPECT_TRUE(c->isInvoking("Y"));
    engine.advanceFrame();
    c->cancelInvoke();
    EXPECT_FALSE(c->isInvoking());
    // 1.5 s, past the moment both cancelled calls were due.
    for (int i = 0; i < 90; ++i) engine.advanceFrame();
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(other->isInvoking("Theirs")) << "another component's call is untouched";
}

TEST(EngineTimedCalls, ACallFarBehindCatchesUpWithinItsCapAndSaysSo) {
    Engine engine;
    LogCapture log(Log::platform());
    auto* c = engine.createObject("A").addComponent<Caller>();
    // Delay and period are both 0, which is treated as the shortest period and does not loop for
    // ever within one frame.
    c->invokeRepeating("Tick", 0, 0, [&] { ++c->fired; });
    engine.setTimeScale(10);  // a sixth of a second per frame, at the shortest period
    engine.advanceFrame();
    // One frame at scale 10 is about 0.167 s of game time and holds more periods than the cap, so
    // the calls stop exactly at the cap. The expected message spells out 1000, so changing the
    // constant means changing that text too.
    EXPECT_EQ(c->fired, Engine::kMaxCatchUpRepeats);
    EXPECT_TRUE(
        log.contains("Repeating call 'Tick' fell more than 1000 periods behind; it catches up over the "
                     "next frames"));
}

TEST(EngineTimedCalls, TimeScaleZeroFreezesTimedCallsRoutinesAndTweens) {
    Engine engine;
    auto& obj = engine.createObject("A");
    auto* c = obj.addComponent<Caller>();
    int fired = 0;
    bool resumed = false;
    // Even a delay of 0 waits for a pass in which game time moves, so it does not fire while the
    // scale is 0.
    c->invoke("Now", 0, [&] { ++fired; });
    // The flag is a parameter, not a capture. Captures live in the lambda object, a temporary that
    // is gone before the routine resumes, while parameters are kept in the coroutine's own frame.
    c->startCoroutine([](bool& r) -> Routine {
        co_await WaitForSeconds{0.1f};
        r = true;
    }(resumed));
    engine.tweens().moveLocalX(obj, 10, 1);
    engine.setTimeScale(0);
    for (int i = 0; i < 120; ++i) engine.advanceFrame();
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(obj.transform().localPosition().x, 0);
    engine.setTimeScale(1);
    // 70 frames are about 1.17 s, enough for the 0.1 s wait and the 1 s tween. None of the 2 s
    // spent at scale 0 was counted.
    for (int i = 0; i < 70; ++i) engine.advanceFrame();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(resumed);
    EXPECT_FLOAT_EQ(obj.transform().localPosition().x, 10);
}

// ------------------------------------------------------------------ routines

TEST(EngineRoutines, TwoRoutinesOfOneComponentInterleave) {
    Engine engine;
    auto* c = engine.createObject("A").addComponent<Caller>();
    Journal j;
    // `name` is taken by value, so the string lives in the coroutine's frame and outlasts the
    // temporary made from the literal.
    auto count = [](Journal& j, std::string name) -> Routine {
        for (int i = 0; i < 3; ++i) {
            j.push_back(name + std::to_string(i));
            co_await NextFrame{};
        }
    };
    c->startCoroutine(count(j, "a"));
    c->startCoroutine(count(j, "b"));
    // Each routine has to be resumed once more after its last line to run off its end. Only then
    // does it leave the running count.
    for (int i = 0; i < 4; ++i) engine.advanceFrame();
    EXPECT_EQ(j, (Journal{"a0", "b0", "a1", "b1", "a2", "b2"}));
    EXPECT_EQ(engine.runningRoutines(), 0u);
}

TEST(EngineRoutines, AWaitRunsOnTheClockOfTheEngineThatRunsIt) {
    Engine first;
    Engine second;  // made last, so it is the process's current engine
    // Puts the current engine's clock at 5 s. If the wait took its start from there, it would end
    // at 6 s, which the first engine, run for only 1.1 s, never reaches.
    second.runFor(5);
    auto* c = first.createObject("A").addComponent<Caller>();
    bool done = false;
    c->startCoroutine([](bool& d) -> Routine {
        co_await WaitForSeconds{1};
        d = true;
    }(done));
    first.runFor(1.1);
    EXPECT_TRUE(done);
}

TEST(EngineRoutines, AWaitThatThrowsEndsItsRoutineAndIsLogged) {
    Engine engine;
    LogCapture log;
    auto* c = engine.createObject("A").addComponent<Caller>();
    bool resumed = false;
    int polls = 0;
    c->startCoroutine([](bool& r, int& p) -> Routine {
        // False on the first poll, an exception on the second. The count stays at 2 over three
        // frames, so the failed wait is not polled again, and the code after it never runs.
        co_await WaitUntil{[&p] {
            if (++p > 1) throw std::runtime_error("lost");
            return false;
        }};
        r = true;
    }(resumed, polls));
    for (int i = 0; i < 3; ++i) engine.advanceFrame();
    EXPECT_FALSE(resumed);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(engine.runningRoutines(), 0u);
    EXPECT_EQ(log.errorLines(), (std::vector<std::string>{"Unhandled exception in routine: lost"}));
}

TEST(EngineRoutines, StopWhenTheObjectBecomesInactive) {
    Engine engine;
    auto& obj = engine.createObject("A");
    auto* c = obj.addComponent<Caller>();
    int steps = 0;
    c->startCoroutine([](int& s) -> Routine {
        for (;;) {
            ++s;
            co_await NextFrame{};
        }
    }(steps));
    engine.advanceFrame();
    // Going inactive ends the routine for good, even when the object is active again before the
    // next frame. The count stays at 2: one pass when the routine was started and one in the
    // single frame before this.
    obj.setActive(false);
    obj.setActive(true);
    for (int i = 0; i < 5; ++i) engine.advanceFrame();
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(engine.runningRoutines(), 0u);
}

TEST(EngineRoutines, RefusedOnAnInactiveObject) {
    Engine engine;
    LogCapture log;
    auto& obj = engine.createObject("A");
    auto* c = obj.addComponent<Caller>();
    obj.setActive(false);
    auto h = c->startCoroutine([]() -> Routine { co_return; }());
    // A refused start gives an empty handle and one error line instead of an exception, so callers
    // that need the routine must test the handle.
    EXPECT_FALSE(h);
    EXPECT_EQ(log.errorLines().size(), 1u);
}

TEST(EngineRoutines, AnEscapingExceptionEndsOnlyThatRoutine) {
    Engine engine;
    LogCapture log;
    auto* c = engine.createObject("Feed").addComponent<Caller>();
    int other = 0;
    c->startCoroutine([]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("not well-formed");
    }());
    c->startCoroutine([](int& n) -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame{};
            ++n;
        }
    }(other));
    // The second routine needs three resumes to count to 3. It was started after the failing one,
    // so it also shows that the pass goes on behind a throw.
    for (int i = 0; i < 4; ++i) engine.advanceFrame();
    EXPECT_EQ(log.errorLines(),
              (std::vector<std::string>{"Unhandled exception in routine: not well-formed"}));
    EXPECT_EQ(other, 3);
}

TEST(EngineRoutines, AwaitAnythingWithIsDoneAndNestedRoutines) {
    // Needs no base class or registration to be awaited: an isDone() that can be polled is enough.
    struct Download {
        bool done = false;
        bool isDone() const { return done; }
    };
    Engine engine;
    auto* c = engine.createObject("A").addComponent<Caller>();
    Download dl;
    Journal j;
    auto inner = [](Journal& j) -> Routine {
        co_await WaitForSeconds{0.05f};
        j.push_back("inner done");
    };
    // `inner` is passed by value so that the callable stays in this routine's frame until it is
    // used, after the download. The download comes by reference, so the wait sees the flag that
    // the test sets later.
    c->startCoroutine([](Download& d, Journal& j, auto inner) -> Routine {
        co_await d;
        j.push_back("downloaded");
        co_await inner(j);
        j.push_back("after inner");
    }(dl, j, inner));
    for (int i = 0; i < 3; ++i) engine.advanceFrame();
    EXPECT_TRUE(j.empty());
    dl.done = true;
    // About 0.167 s, which covers the 0.05 s inner wait and the frames spent passing from one wait
    // to the next. The outer routine goes on only after the inner one has ended.
    for (int i = 0; i < 10; ++i) engine.advanceFrame();
    EXPECT_EQ(j, (Journal{"downloaded", "inner done", "after inner"}));
}

// ------------------------------------------------------------------ scenes

TEST(EngineTweens, MoveScaleAndValueWithCallbacks) {
    Engine engine;
    auto& obj = engine.createObject("A");
    bool completed = false;
    std::vector<int> ints;
    engine.tweens().move(obj, Vec3(6, 0, 0), 1.0f).setOnComplete([&] { completed = true; });
    engine.tweens().scale(obj, Vec3(2), 0.5f);
    engine.tweens().valueInt(&obj, 0, 3, 0.05f).setOnUpdateInt([&](int v) { ints.push_back(v); });
    for (int i = 0; i < 30; ++i) engine.advanceFrame();
    // Halfway through 1 s the object is halfway to 6, so a tween moves linearly unless told
    // otherwise. The tolerance allows for rounding in the summed frame times.
    EXPECT_NEAR(obj.transform().position().x, 3.0f, 1e-3f);
    EXPECT_FALSE(completed);
    // Compared exactly, unlike the position: a finished tween sets its end value itself and does
    // not stop at the last computed one.
    EXPECT_EQ(obj.transform().localScale(), Vec3(2));
    EXPECT_EQ(ints.back(), 3);
    EXPECT_TRUE(std::is_sorted(ints.begin(), ints.end()));
    // One frame more than the second half needs, so that rounding cannot leave the move just short
    // of its end.
    for (int i = 0; i < 31; ++i) engine.advanceFrame();
    EXPECT_TRUE(completed);
    EXPECT_EQ(obj.transform().position(), Vec3(6, 0, 0));
}

TEST(EngineTweens, ATweenAfterAFinishedOneCarriesNoneOfItsDelayOrCallbacks) {
    Engine engine;
    auto& obj = engine.createObject("A");
    int firstUpdates = 0, firstCompletions = 0;
    engine.tweens()
        .moveLocalX(obj, 1, 0.05f)
        .setDelay(0.1f)
        .setOnUpdate([&](float) { ++firstUpdates; })
        .setOnComplete([&] { ++firstCompletions; });
    // Delay and duration make 0.15 s, or 9 frames, so the first tween is over and removed well
    // before the second begins.
    for (int i = 0; i < 20; ++i) engine.advanceFrame();
    ASSERT_EQ(firstCompletions, 1);
    const int updates = firstUpdates;
    // Started once the first is gone: it moves from the first frame and calls nothing of the first.
    engine.tweens().moveLocalY(obj, 4, 1.0f);
    engine.advanceFrame();
    // 4 units in 1 s give about 0.067 after one frame. A delay of 0.1 s left over from the first
    // tween would keep this at 0.
    EXPECT_GT(obj.transform().localPosition().y, 0);
    for (int i = 0; i < 70; ++i) engine.advanceFrame();
    EXPECT_EQ(obj.transform().localPosition(), Vec3(1, 4, 0));
    EXPECT_EQ(firstUpdates, updates);
    EXPECT_EQ(firstCompletions, 1);
}

TEST(EngineTweens, ZeroDurationCompletesOnTheNextPassAndTweensDieWithTheirTarget) {
    Engine engine;
    auto& a = engine.createObject("A");
    auto& b = engine.createObject("B");
    int completions = 0;
    engine.tweens().moveLocalX(a, 5, 0).setOnComplete([&] { ++completions; });
    engine.tweens().moveLocalY(b, 5, 1).setOnComplete([&] { ++completions; });
    // Even with no duration the call itself moves nothing; the value and the callback both come in
    // the next frame.
    EXPECT_EQ(a.transform().localPosition().x, 0);
    engine.advanceFrame();
    EXPECT_EQ(a.transform().localPosition().x, 5);
    // One frame into its 1 s move. The tween is dropped with its target and not completed, so the
    // count of completions stays at 1 although the 90 frames go past its end.
    engine.destroy(&b);
    for (int i = 0; i < 90; ++i) engine.advanceFrame();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine.tweens().count(), 0u);
}

TEST(EngineTweens, AThrowingCompletionCallbackDoesNotStallTheOtherTweens) {
    Engine engine;
    LogCapture log;
    auto& a = engine.createObject("A");
    auto& b = engine.createObject("B");
    bool bDone = false;
    // Its target finishes first, so the exception comes before the other tween's turn in the same
    // pass. The throwing tween is removed as well, so its callback is not tried again.
    engine.tweens().moveLocalX(a, 5, 0).setOnComplete([] { throw std::runtime_error("boom"); });
    engine.tweens().moveLocalX(b, 5, 0).setOnComplete([&] { bDone = true; });
    engine.advanceFrame();
    EXPECT_TRUE(bDone);
    EXPECT_EQ(b.transform().localPosition().x, 5);
    EXPECT_EQ(engine.tweens().count(), 0u);
    EXPECT_EQ(log.errorLines(), (std::vector<std::string>{"Unhandled exception in tween: boom"}));
}

TEST(EngineTweens, Easings) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // The sine curves by hand: InSine at 0.5 is 1 - cos(45°) = 0.29289, OutSine is sin(45°) =
    // 0.70711, and InOutSine at 0.25 is (1 - cos(45°)) / 2 = 0.14645. The last two cases pin the
    // ends at exactly 0 and 1.
    const Case cases[] = {{Ease::Linear, 0.25f, 0.25f},    {Ease::InSine, 0.5f, 0.29289f},
                          {Ease::OutSine, 0.5f, 0.70711f}, {Ease::InOutSine, 0.25f, 0.14645f},
                          {Ease::InOutSine, 1.0f, 1.0f},   {Ease::InSine, 0.0f, 0.0f}};
    for (auto& c : cases) EXPECT_NEAR(applyEase(c.ease, c.t), c.expected, 1e-4f) << static_cast<int>(c.ease);
}

// ------------------------------------------------------------------ random

TEST(EngineRandom, SameSeedSameSequenceAndUpperBoundExcluded) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        int x = a.range(-15, 15);
        EXPECT_EQ(x, b.range(-15, 15));
        // Two different seeds can agree on single draws, so one difference in the 1000 rounds is
        // enough.
        differs |= x != c.range(-15, 15);
        EXPECT_GE(x, -15);
        EXPECT_LT(x, 15);
        float f = a.range(0.5f, 2.0f);
        EXPECT_EQ(f, b.range(0.5f, 2.0f));
        // The result is thrown away; the draw keeps `c` at the same place in its sequence as `a`
        // and `b`.
        c.range(0.5f, 2.0f);
        EXPECT_GE(f, 0.5f);
        // The float range may include its upper bound, while the integer range above leaves it
        // out.
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_TRUE(differs);
    // An empty or reversed range gives its lower bound and does not fail.
    EXPECT_EQ(a.range(3, 3), 3);
    EXPECT_EQ(a.range(3, 1), 3);
    // Two generators given one seed draw one sequence.
    Random fixed(7);
    std::vector<int> seq;
    for (int i = 0; i < 5; ++i) seq.push_back(fixed.range(0, 100));
    Random again(7);
    for (int v : seq) EXPECT_EQ(v, again.range(0, 100));
}

TEST(EngineRandom, EveryValueOfASmallRangeComesUp) {
    Random r(1);
    int seen[3] = {};
    // The value is used as an index, so this relies on the upper bound 3 being left out. Even
    // shares would be 100 each; 60 leaves room for chance, and the fixed seed makes every run the
    // same.
    for (int i = 0; i < 300; ++i) ++seen[r.range(0, 3)];
    for (int s : seen) EXPECT_GT(s, 60);
}

}  // namespace
}  // namespace ls
