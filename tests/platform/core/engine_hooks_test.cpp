// The hook lists at their edges: components that sleep, wake, go inactive or are destroyed between
// and during passes get exactly the calls of their turn, and start() only while still enabled.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/recorder.h"  // Journal

namespace ls {
namespace {

using test::Journal;

// Writes "label.hook" for every frame hook; `onUpdate` and `onLate` run once, inside the next
// update or lateUpdate.
struct Ticker : Component {
    Journal* j = nullptr;
    std::string label;
    std::function<void(Ticker&)> onUpdate, onLate;
    void fixedUpdate() override { j->push_back(label + ".fixed"); }
    void update() override {
        j->push_back(label + ".update");
        if (onUpdate) std::exchange(onUpdate, nullptr)(*this);
    }
    void lateUpdate() override {
        j->push_back(label + ".late");
        if (onLate) std::exchange(onLate, nullptr)(*this);
    }
};

// A few tickers in one engine, stepped one physics step per frame.
struct Scene {
    Engine engine;
    Journal j;
    Ticker& make(const char* label) {
        auto* t = engine.createObject(label).addComponent<Ticker>();
        t->j = &j;
        t->label = label;
        return *t;
    }
    // One frame; the journal of it alone.
    Journal frame() {
        j.clear();
        engine.advanceFrame(0.02);
        return j;
    }
    Journal updates() {
        Journal got = frame();
        std::erase_if(got, [](const std::string& s) { return !s.ends_with(".update"); });
        return got;
    }
};

TEST(EngineHooks, ASleepingUpdateIsNotCalledButItsOtherHooksAre) {
    Scene s;
    Ticker& a = s.make("A");
    s.make("B");
    s.frame();
    a.onUpdate = [](Ticker& t) { t.sleepUpdate(); };
    EXPECT_EQ(s.frame(), (Journal{"A.fixed", "B.fixed", "A.update", "B.update", "A.late", "B.late"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.frame(), (Journal{"A.fixed", "B.fixed", "B.update", "A.late", "B.late"})) << i;
    a.wakeUpdate();
    EXPECT_EQ(s.frame(), (Journal{"A.fixed", "B.fixed", "A.update", "B.update", "A.late", "B.late"}));
}

// Woken, then taken out and brought back before the next pass: one entry, one call per pass, in
// its own turn; woken by an earlier component, called in that same pass.
TEST(EngineHooks, AWokenComponentIsCalledOnceInItsTurn) {
    Scene s;
    Ticker& a = s.make("A");
    Ticker& b = s.make("B");
    s.make("C");
    const Journal all{"A.update", "B.update", "C.update"};
    s.frame();
    b.onUpdate = [](Ticker& t) { t.sleepUpdate(); };
    s.frame();
    EXPECT_EQ(s.updates(), (Journal{"A.update", "C.update"}));
    b.wakeUpdate();
    b.gameObject()->setActive(false);
    b.gameObject()->setActive(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.updates(), all) << i;

    b.onUpdate = [](Ticker& t) { t.sleepUpdate(); };
    s.frame();
    s.frame();
    a.onUpdate = [&b](Ticker&) { b.wakeUpdate(); };
    EXPECT_EQ(s.updates(), all);
    b.gameObject()->setActive(false);
    b.gameObject()->setActive(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.updates(), all) << i;
}

// Asked to be destroyed wherever its list entry is (just added, woken after the pass, woken in the
// pass before its turn, woken while out of the list), a component gets no frame hook again and
// the others keep their turns.
TEST(EngineHooks, ADestroyedComponentIsNeverCalledWhereverItsEntryWas) {
    using SetUp = std::function<void(Scene&, Ticker & first, Ticker & victim, Ticker & last)>;
    struct Case {
        const char* where;
        SetUp setUp;
        Journal victimLines;  // what the victim still gets in the first frame after the set-up
        bool victimStays;
    };
    const auto asleep = [](Scene& s, Ticker& victim) {
        victim.onUpdate = [](Ticker& t) { t.sleepUpdate(); };
        s.frame();
        s.frame();
    };
    const Case cases[] = {
        {"made and destroyed in a pass",
         [](Scene& s, Ticker&, Ticker&, Ticker& last) {
             last.onUpdate = [&s](Ticker&) { s.engine.destroy(s.make("X").gameObject()); };
         },
         {"V.fixed", "V.update", "V.late"},
         true},
        {"a component made and destroyed in a pass",
         [](Scene& s, Ticker&, Ticker&, Ticker& last) {
             last.onUpdate = [&s](Ticker&) { s.engine.destroy(&s.make("X")); };
         },
         {"V.fixed", "V.update", "V.late"},
         true},
        {"woken after the update pass",
         [asleep](Scene& s, Ticker& first, Ticker& victim, Ticker&) {
             asleep(s, victim);
             first.onLate = [&s, &victim](Ticker&) {
                 victim.wakeUpdate();
                 s.engine.destroy(victim.gameObject());
             };
         },
         {"V.fixed"},  // destroyed before its late turn
         false},
        {"woken in the pass before its turn",
         [asleep](Scene& s, Ticker& first, Ticker& victim, Ticker&) {
             asleep(s, victim);
             first.onUpdate = [&s, &victim](Ticker&) {
                 victim.wakeUpdate();
                 s.engine.destroy(victim.gameObject());
             };
         },
         {"V.fixed"},
         false},
        {"woken while inactive",
         [asleep](Scene& s, Ticker&, Ticker& victim, Ticker&) {
             asleep(s, victim);
             victim.gameObject()->setActive(false);
             s.frame();
             victim.wakeUpdate();
             victim.gameObject()->setActive(true);
             s.engine.destroy(&victim);
         },
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Scene s;
        Ticker& first = s.make("A");
        Ticker& victim = s.make("V");
        Ticker& last = s.make("Z");
        s.frame();
        c.setUp(s, first, victim, last);
        for (int i = 0; i < 3; ++i) {
            Journal got = s.frame();
            Journal others = got;
            std::erase_if(got,
                          [](const std::string& l) { return !l.starts_with("V.") && !l.starts_with("X."); });
            std::erase_if(others, [](const std::string& l) { return l.starts_with("V."); });
            EXPECT_EQ(got, i == 0 || c.victimStays ? c.victimLines : Journal{}) << "frame " << i;
            EXPECT_EQ(others, (Journal{"A.fixed", "Z.fixed", "A.update", "Z.update", "A.late", "Z.late"}))
                << "frame " << i;
        }
    }
}

// start() runs only for a component still enabled and alive when its turn in the start pass comes.
TEST(EngineStart, NoStartForAComponentDisabledOrDestroyedEarlierInThePass) {
    struct Starter : Component {
        Journal* j = nullptr;
        std::string label;
        std::function<void()> onStart;
        void start() override {
            j->push_back(label + ".start");
            if (onStart) onStart();
        }
    };
    struct Case {
        const char* what;
        bool destroy;
        Journal expected;
    };
    const Case cases[] = {
        {"disabled", false, {"A.start", "C.start", "|", "B.start"}},
        {"destroyed", true, {"A.start", "C.start", "|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Journal j;
        std::vector<Starter*> s;
        engine.buildScene([&](Engine& e) {
            for (const char* name : {"A", "B", "C"}) {
                auto* k = e.createObject(name).addComponent<Starter>();
                k->j = &j;
                k->label = name;
                s.push_back(k);
            }
        });
        s[0]->onStart = [&] {
            if (c.destroy)
                engine.destroy(s[1]);
            else
                s[1]->setEnabled(false);
        };
        engine.advanceFrame(0.02);
        j.push_back("|");
        if (!c.destroy) s[1]->setEnabled(true);
        engine.advanceFrame(0.02);
        engine.advanceFrame(0.02);
        EXPECT_EQ(j, c.expected);
    }
}

TEST(EngineStart, StartsRunInCreationOrderWhateverOrderTheComponentsWereEnabledIn) {
    Engine engine;
    Journal j;
    auto& first = engine.createObject("A");
    first.setActive(false);
    first.addComponent<test::Recorder>(j, "A", false);
    engine.createObject("B").addComponent<test::Recorder>(j, "B", false);
    first.setActive(true);
    j.clear();
    engine.advanceFrame(0.02);
    EXPECT_EQ(j, (Journal{"A.start", "B.start"}));
}

}  // namespace
}  // namespace ls
