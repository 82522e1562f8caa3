// The engine contract for objects and scenes: creation, waking, activation, destruction, finds,
// hook exceptions, scene loads. Time, timed calls, routines, tweens and random: engine_time_test.cpp.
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

// Keeps the lines that end with `hook`, in journal order. The match is on the tail and is
// case-sensitive, so "update" picks "Good.update" but leaves out "Good.lateUpdate" and
// "Good.fixedUpdate", which end in a capital-U "Update".
std::vector<std::string> only(const Journal& j, std::string_view hook) {
    std::vector<std::string> out;
    for (auto& s : j)
        if (s.ends_with(hook)) out.push_back(s);
    return out;
}

// While buildScene runs its callback, new components get no hook and find() does not see the new
// objects. Once it returns, each component gets awake and onEnable as a pair before the next one
// is woken, so A1 is enabled before A2 awakes. start() waits for the next frame.
TEST(EngineObjects, SceneIsBuiltInertThenWokenInCreationOrder) {
    Engine engine;
    Journal j;
    // Begins as true so that the check fails if the build callback never runs.
    bool sawOtherDuringBuild = true;
    engine.buildScene([&](Engine& e) {
        auto& a = e.createObject("A");
        // The last argument keeps the per-frame hooks out of the journal: after a whole frame only
        // the start lines are there. Tests about other hooks pass false to keep the expected lists
        // short.
        a.addComponent<Recorder>(j, "A1", false);
        a.addComponent<Recorder>(j, "A2", false);
        auto& b = e.createObject("B");
        b.addComponent<Recorder>(j, "B", false);
        // Nothing is woken while the scene is still being laid out.
        sawOtherDuringBuild = !j.empty() || e.find("A") != nullptr;
    });
    EXPECT_FALSE(sawOtherDuringBuild);
    EXPECT_EQ(j, (Journal{"A1.awake", "A1.onEnable", "A2.awake", "A2.onEnable", "B.awake", "B.onEnable"}));
    j.clear();
    engine.advanceFrame();
    EXPECT_EQ(j, (Journal{"A1.start", "A2.start", "B.start"}));
}

// Outside a scene build an instance is awake and enabled by the time instantiate() returns,
// children included, with the root's hooks before the child's.
TEST(EngineObjects, PrefabInstanceRunsCreationHooksBeforeReturning) {
    Engine engine;
    Journal j;
    Prefab prefab{"Can", [&](GameObject& root) {
                      root.addComponent<Recorder>(j, "root", false);
                      auto& child = root.engine().createObject("Child", &root.transform());
                      child.addComponent<Recorder>(j, "child", false);
                  }};
    GameObject& copy = engine.instantiate(prefab, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
    EXPECT_EQ(copy.name(), "Can");
    EXPECT_EQ(copy.transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(j, (Journal{"root.awake", "root.onEnable", "child.awake", "child.onEnable"}));
    ASSERT_EQ(copy.transform().childCount(), 1u);
    // The child was given no position of its own, so its world position is that of the root, (1,
    // 2, 3).
    EXPECT_EQ(copy.transform().child(0)->position(), Vec3(1, 2, 3));
}

// An instance made inside a scene build joins that scene's waking instead of waking at once. It
// takes its place in creation order, between First and Last, and is not put before or after the
// scene's own objects.
TEST(EngineObjects, PrefabInstantiatedDuringSceneBuildWakesWithTheScene) {
    Engine engine;
    Journal j;
    Prefab prefab{"P", [&](GameObject& root) { root.addComponent<Recorder>(j, "P", false); }};
    engine.buildScene([&](Engine& e) {
        e.createObject("First").addComponent<Recorder>(j, "First", false);
        e.instantiate(prefab);
        EXPECT_TRUE(j.empty());
        e.createObject("Last").addComponent<Recorder>(j, "Last", false);
    });
    EXPECT_EQ(only(j, "awake"), (Journal{"First.awake", "P.awake", "Last.awake"}));
}

TEST(EngineObjects, DisabledComponentIsAwokenButNotEnabledOrStarted) {
    Engine engine;
    Journal j;
    engine.buildScene([&](Engine& e) {
        auto* r = e.createObject("A").addComponent<Recorder>(j, "A");
        // Disabled before the scene is woken, so awake still comes but onEnable does not. This
        // recorder also journals the frame hooks, so the single expected line shows that start and
        // the updates are skipped too.
        r->setEnabled(false);
    });
    engine.advanceFrame();
    EXPECT_EQ(j, (Journal{"A.awake"}));
}

// Unlike a disabled component, one on an inactive object does not even get awake. The first
// setActive(true) runs awake and onEnable before it returns, and start follows in the next frame.
TEST(EngineObjects, InactiveObjectIsAwokenWhenFirstActivated) {
    Engine engine;
    Journal j;
    GameObject* obj = nullptr;
    engine.buildScene([&](Engine& e) {
        obj = &e.createObject("A");
        obj->addComponent<Recorder>(j, "A", false);
        obj->setActive(false);
    });
    engine.advanceFrame();
    EXPECT_TRUE(j.empty());
    obj->setActive(true);
    EXPECT_EQ(j, (Journal{"A.awake", "A.onEnable"}));
    engine.advanceFrame();
    EXPECT_EQ(j.back(), "A.start");
}

// 0.05 s holds two steps of 0.02 s, with 0.01 s left over. start must come once, ahead of both
// steps, and not merely ahead of update.
TEST(EngineObjects, StartRunsBeforeTheFirstStepAndTick) {
    Engine engine;
    Journal j;
    engine.createObject("A").addComponent<Recorder>(j, "A");
    engine.advanceFrame(0.05);  // two physics steps
    EXPECT_EQ(j, (Journal{"A.awake", "A.onEnable", "A.start", "A.fixedUpdate", "A.fixedUpdate", "A.update",
                          "A.lateUpdate"}));
}

// Deactivating the parent changes what the child is in the hierarchy, not the child's own flag,
// which is why it comes back with the parent. The child gets onDisable and onEnable for this, but
// awake is not run a second time.
TEST(EngineObjects, ChildInactiveWhenParentDeactivatedAndBack) {
    Engine engine;
    Journal j;
    auto& parent = engine.createObject("P");
    auto& child = engine.createObject("C", &parent.transform());
    child.addComponent<Recorder>(j, "C", false);
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    parent.setActive(true);
    EXPECT_EQ(j, (Journal{"C.awake", "C.onEnable", "C.onDisable", "C.onEnable"}));
}

TEST(EngineObjects, HandleReadsNullAfterDestructionAtTheEndOfTheFrame) {
    Engine engine;
    Journal j;
    auto& obj = engine.createObject("A");
    Ref<Recorder> rec = obj.addComponent<Recorder>(j, "A", false);
    Ref<GameObject> ref = &obj;
    // Only a request: the handles go on reading the object until the frame's end. There the
    // component gets one onDisable, then onDestroy as its last line, and both handles turn null.
    engine.destroy(&obj);
    EXPECT_TRUE(ref);  // still there until the frame ends
    engine.advanceFrame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(rec.get(), nullptr);
    EXPECT_EQ(only(j, "onDisable").size(), 1u);
    EXPECT_EQ(j.back(), "A.onDestroy");
}

TEST(EngineObjects, DestroyingAComponentLeavesItsObject) {
    Engine engine;
    Journal j;
    auto& obj = engine.createObject("A");
    auto* rec = obj.addComponent<Recorder>(j, "A", false);
    engine.destroy(rec);
    EXPECT_EQ(obj.getComponent<Recorder>(), rec);  // it still exists until the frame ends
    // From here `rec` points to a destroyed component. It may be compared with earlier results but
    // no longer dereferenced.
    engine.advanceFrame();
    EXPECT_EQ(j.back(), "A.onDestroy");
    EXPECT_EQ(obj.getComponent<Recorder>(), nullptr);
    EXPECT_TRUE(obj.components().empty());
}

// Each destruction asks for one more, for ever.
struct EndlessChain : Component {
    // Runs during the end-of-frame destruction and queues one more object each time, so the queue
    // never empties by itself. First leads to a Next, that one to another, and so on.
    void onDestroy() override {
        auto& next = engine().createObject("Next");
        next.addComponent<EndlessChain>();
        engine().destroy(&next);
    }
};

// Without a cap advanceFrame() would never return here. Exactly one error line is expected, so the
// report is made once for the frame and not once per round. It goes to the platform log, which is
// why the capture names that log.
TEST(EngineObjects, DestructionThatNeverEndsIsCutAtItsCapAndLogged) {
    Engine engine;
    LogCapture log(Log::platform());
    auto& first = engine.createObject("First");
    first.addComponent<EndlessChain>();
    engine.destroy(&first);
    engine.advanceFrame();
    EXPECT_EQ(log.errorLines(),
              (std::vector<std::string>{"Destruction went on for 64 rounds in one frame; the "
                                        "rest waits for the next frame"}));
}

// Once its destruction is asked for, an object or component gets onDisable and onDestroy only.
TEST(EngineObjects, NoFrameHooksAfterDestructionIsAsked) {
    // Asks for its own destruction from inside one of its hooks. The overrides call the Recorder
    // version first, so the hook that asks is itself in the journal before the request is made.
    struct Doomed : Recorder {
        enum class When { Awake, Update } when;
        bool wholeObject;
        Doomed(Journal& j, When w, bool whole) : Recorder(j, "D"), when(w), wholeObject(whole) {}
        void awake() override {
            Recorder::awake();
            if (when == When::Awake) ask();
        }
        void update() override {
            Recorder::update();
            if (when == When::Update) ask();
        }
        void ask() {
            // The two requests differ when made in awake. With the whole object, the component is
            // still enabled and later disabled; with the component alone, onEnable is skipped, and
            // so is the onDisable that would pair with it.
            if (wholeObject)
                engine().destroy(gameObject());
            else
                engine().destroy(this);
        }
    };
    struct Case {
        Doomed::When when;
        bool wholeObject;
        Journal expected;
    };
    // When asked from update, both kinds give the same list: lateUpdate of that same frame is
    // already withheld, and only onDisable and onDestroy follow.
    const Case cases[] = {
        {Doomed::When::Awake, true, {"D.awake", "D.onEnable", "D.onDisable", "D.onDestroy"}},
        {Doomed::When::Awake, false, {"D.awake", "D.onDestroy"}},  // never enabled
        {Doomed::When::Update,
         true,
         {"D.awake", "D.onEnable", "D.start", "D.fixedUpdate", "D.update", "D.onDisable", "D.onDestroy"}},
        {Doomed::When::Update,
         false,
         {"D.awake", "D.onEnable", "D.start", "D.fixedUpdate", "D.update", "D.onDisable", "D.onDestroy"}},
    };
    for (const auto& c : cases) {
        Engine engine;
        Journal j;
        engine.buildScene([&](Engine& e) {
            e.createObject("D").addComponent<Doomed>(j, c.when, c.wholeObject);
            e.createObject("Other").addComponent<Recorder>(j, "O", false);
        });
        // 0.02 s is exactly one physics step, hence the single fixedUpdate line. The second frame
        // is there to show that nothing arrives after onDestroy.
        engine.advanceFrame(0.02);
        engine.advanceFrame(0.02);
        std::erase_if(j, [](const std::string& s) { return s.starts_with("O."); });
        EXPECT_EQ(j, c.expected) << "when " << static_cast<int>(c.when) << " object " << c.wholeObject;
    }
}

TEST(EngineObjects, FindsSkipInactiveObjectsUnlessAsked) {
    Engine engine;
    Journal j;
    auto& a = engine.createObject("Player");
    a.setTag("Player");
    a.addComponent<Recorder>(j, "a", false);
    auto& b = engine.createObject("Magnet");
    b.setTag("Magnet");
    b.addComponent<Recorder>(j, "b", false);
    // Shares its name and tag with `b` and is then made inactive, so each lookup has an inactive
    // match to pass over. By tag the count is 1 instead of 2; by type it is 2, or 3 when inactive
    // ones are asked for.
    auto& c = engine.createObject("Magnet");
    c.setTag("Magnet");
    c.addComponent<Recorder>(j, "c", false);
    c.setActive(false);
    EXPECT_EQ(engine.find("Magnet"), &b);
    EXPECT_EQ(engine.findWithTag("Player"), &a);
    EXPECT_EQ(engine.findGameObjectsWithTag("Magnet").size(), 1u);
    EXPECT_EQ(engine.findObjectsOfType<Recorder>().size(), 2u);
    EXPECT_EQ(engine.findObjectsOfType<Recorder>(true).size(), 3u);
    // With two active candidates, the single-result find gives the one on the object created
    // first.
    EXPECT_EQ(engine.findObjectOfType<Recorder>(), a.getComponent<Recorder>());
    EXPECT_EQ(engine.find("Nobody"), nullptr);
}

// A throwing component is not switched off: it throws again in the second frame, which gives two
// equal lines. Good comes after Bad in creation order, so its two updates show that the pass went
// on past each throw.
TEST(EngineObjects, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        void update() override { throw std::runtime_error("boom"); }
        std::string_view typeName() const override { return "Thrower"; }
    };
    Engine engine;
    Journal j;
    LogCapture log;
    engine.createObject("Bad").addComponent<Thrower>();
    engine.createObject("Good").addComponent<Recorder>(j, "Good");
    engine.advanceFrame();
    engine.advanceFrame();
    EXPECT_EQ(log.errorLines(), (std::vector<std::string>{"Unhandled exception in update: boom",
                                                          "Unhandled exception in update: boom"}));
    // The entry carries the name of the game object, so a log reader can tell which object's hook
    // failed.
    EXPECT_EQ(log.entries()[0].contextName, "Bad");
    EXPECT_EQ(only(j, "update").size(), 2u);
}

// ------------------------------------------------------------------ time and physics steps

TEST(EngineScenes, LoadAtTheEndOfTheFrameDestroysWhatDoesNotSurvive) {
    Engine engine;
    SceneRegistry registry;
    engine.setSceneRegistry(&registry);
    Journal j;
    registry.add(
        {0, "menu", [&](Engine& e) { e.createObject("Menu").addComponent<Recorder>(j, "Menu", false); }});
    registry.add(
        {1, "arena", [&](Engine& e) { e.createObject("Arena").addComponent<Recorder>(j, "Arena", false); }});
    // Builds the starting scene straight from its registry entry, so Menu is awake before Sdk is
    // added by hand and marked to survive loads.
    engine.buildScene(*registry.find(0));
    auto& sdk = engine.createObject("Sdk");
    sdk.addComponent<Recorder>(j, "Sdk", false);
    engine.dontDestroyOnLoad(&sdk);
    engine.advanceFrame();
    j.clear();

    struct Loader : Component {
        Journal* j;
        void update() override {
            // Files a request and returns. The component asking lives on the scene being unloaded,
            // so tearing it down here would destroy it in the middle of its own update; "asked"
            // therefore comes before the first Menu line.
            engine().loadScene(1);
            j->push_back("asked");
        }
    };
    // `j` is filled in after the component is added, which is early enough because update() first
    // runs in the next frame.
    engine.find("Menu")->addComponent<Loader>()->j = &j;
    engine.advanceFrame();
    // The old scene is disabled and destroyed completely before the new one awakes. Sdk has no
    // line at all: surviving a load does not disable and re-enable it.
    EXPECT_EQ(j, (Journal{"asked", "Menu.onDisable", "Menu.onDestroy", "Arena.awake", "Arena.onEnable"}));
    EXPECT_EQ(engine.activeSceneIndex(), 1);
    EXPECT_NE(engine.find("Sdk"), nullptr);
    EXPECT_EQ(engine.find("Menu"), nullptr);
}

TEST(EngineScenes, HeldBackgroundLoadWaitsUntilAllowed) {
    Engine engine;
    SceneRegistry registry;
    engine.setSceneRegistry(&registry);
    Journal j;
    registry.add(
        {0, "menu", [&](Engine& e) { e.createObject("Menu").addComponent<Recorder>(j, "Menu", false); }});
    registry.add(
        {1, "arena", [&](Engine& e) { e.createObject("Arena").addComponent<Recorder>(j, "Arena", false); }});
    engine.buildScene(*registry.find(0));
    engine.advanceFrame();
    j.clear();
    auto op = engine.loadSceneAsync(1);
    // Has to be set before the next frame, since a load that is allowed to activate can finish
    // within a single frame.
    op->allowSceneActivation = false;
    for (int i = 0; i < 30; ++i) engine.advanceFrame();
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(op->isDone());
    // A held load stops at 0.9 however many frames pass; the last tenth stands for the activation.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_EQ(engine.find("Arena"), nullptr);  // built but not woken
    EXPECT_NE(engine.find("Menu"), nullptr);
    op->allowSceneActivation = true;
    // The scene is already built, so one frame is enough to unload Menu, wake Arena and mark the
    // operation done.
    engine.advanceFrame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(j, (Journal{"Menu.onDisable", "Menu.onDestroy", "Arena.awake", "Arena.onEnable"}));
    EXPECT_EQ(engine.activeSceneIndex(), 1);
}

TEST(EngineScenes, ASecondBackgroundLoadSettlesTheFirst) {
    Engine engine;
    SceneRegistry registry;
    engine.setSceneRegistry(&registry);
    Journal j;
    registry.add(
        {0, "menu", [&](Engine& e) { e.createObject("Menu").addComponent<Recorder>(j, "Menu", false); }});
    registry.add(
        {1, "arena", [&](Engine& e) { e.createObject("Arena").addComponent<Recorder>(j, "Arena", false); }});
    registry.add(
        {2, "shop", [&](Engine& e) { e.createObject("Shop").addComponent<Recorder>(j, "Shop", false); }});
    engine.buildScene(*registry.find(0));
    engine.advanceFrame();
    j.clear();
    // Counts in the engine's full object list, because find() skips objects that are built but not
    // yet woken.
    auto countNamed = [&](std::string_view name) {
        return std::count_if(engine.objects().begin(), engine.objects().end(),
                             [&](auto& o) { return o->name() == name; });
    };

    auto first = engine.loadSceneAsync(1);
    first->allowSceneActivation = false;
    engine.advanceFrame();
    ASSERT_EQ(countNamed("Arena"), 1);  // built inert, waiting
    auto second = engine.loadSceneAsync(2);
    // The first operation reads as done at once, inside the second call, although its scene never
    // becomes active. Code waiting on it would otherwise wait for ever, so done does not prove
    // that the scene was shown.
    EXPECT_TRUE(first->isDone());
    EXPECT_FLOAT_EQ(first->progress(), 1.0f);
    engine.advanceFrame();
    EXPECT_EQ(countNamed("Arena"), 0);
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(engine.activeSceneIndex(), 2);
    // Arena's objects are gone after the frame without a single hook: they were never woken, so
    // they have nothing to disable or destroy.
    EXPECT_EQ(j, (Journal{"Menu.onDisable", "Menu.onDestroy", "Shop.awake", "Shop.onEnable"}));
}

TEST(EngineScenes, ClosingRunsTheUnloadHooksOfEverythingSurvivorsIncluded) {
    Engine engine;
    Journal j;
    engine.buildScene([&](Engine& e) {
        auto& keep = e.createObject("Keep");
        keep.addComponent<Recorder>(j, "Keep", false);
        e.dontDestroyOnLoad(&keep);
        auto& menu = e.createObject("Menu");
        menu.addComponent<Recorder>(j, "Menu", false);
        e.createObject("Child", &menu.transform()).addComponent<Recorder>(j, "Child", false);
    });
    engine.advanceFrame();
    j.clear();
    // Runs the hooks before it returns, with no frame needed, and takes the objects marked to
    // survive loads as well.
    engine.closeScenes();
    // Each root is finished before the next one begins. Within the Menu tree every onDisable comes
    // before the first onDestroy, parent ahead of child in both rounds, so Child is still there
    // when Menu gets its onDisable.
    EXPECT_EQ(j, (Journal{"Keep.onDisable", "Keep.onDestroy", "Menu.onDisable", "Child.onDisable",
                          "Menu.onDestroy", "Child.onDestroy"}));
    EXPECT_TRUE(engine.objects().empty());
}

TEST(EngineScenes, UnknownBuildIndexIsAnError) {
    Engine engine;
    SceneRegistry registry;
    engine.setSceneRegistry(&registry);
    LogCapture log;
    // The registry is empty, so index 7 has no entry. The call does not throw; the failure shows
    // up as one error line by the end of the next frame.
    engine.loadScene(7);
    engine.advanceFrame();
    EXPECT_EQ(log.errorLines(), (std::vector<std::string>{"Scene with build index 7 is not in the build"}));
}

// ------------------------------------------------------------------ tweens

}  // namespace
}  // namespace ls
