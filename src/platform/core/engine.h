#pragma once
// The engine: owns the scene objects, calls their components' hooks, runs the scheduler and
// loads scenes. One Engine per process in the game, one per test in the tests.
//
// One frame, in this order (advanceFrame):
//   1. platform events              systems' processEvents
//   2. start pass                   start() of components that became ready
//   3. physics steps                0.02 s of game time each from an accumulator, at most 8 per
//                                   frame (the rest is dropped); before each: start pass, then
//                                   fixedUpdate() of everyone, then the systems' physicsStep
//   4. start pass
//   5. frame ticks                  update()
//   6. scheduler                    timed and repeating calls, routines, tweens that are due; each
//                                   kind sees only the entries present when its pass began
//   7. late ticks                   lateUpdate()
//   8. drawing                      systems' draw (windowed only)
//   9. destruction queue            onDisable (if live) then onDestroy, then the memory goes
//  10. scene load                   non-survivors destroyed as in 9, the new scene built inert,
//                                   then woken in creation order
// Within a phase objects run in creation order, components in the order they were added.
//
// Destruction. Asking for it (destroy without a delay, or a scene load unloading the object) takes
// effect at once for the frame hooks: from then on the object or component gets no start, fixedUpdate,
// update, lateUpdate or timed call, only onDisable (if it was enabled) and onDestroy when the queue runs.
// This holds for an object destroyed in its own awake while its scene is woken. Until the queue
// runs the target still exists: handles stay valid and getComponent / getComponents still find a
// component whose destruction was asked for.
//
// Run state. What the game reaches through static facades (Input, AppInfo, Audio, the preference
// store, the match events, the service settings, the scene registry, the promotion counters, the
// exit status; the game's own values through RunValue) is held by systems of the current engine:
// a new engine starts clean, and destroying it releases that state (the store closes last thing,
// after closeScenes has let the scenes save). A facade needs an engine, as Time does: using one
// while none exists is an error (an assertion). What runs before the engine (command-line parsing,
// the data folder, the log and its sinks, which also outlive it) holds no run state.
//
// Time scale 0 stops physics steps at once, also when a hook sets it inside a step: the frame's
// remaining steps do not run, and are dropped rather than made up when time starts again.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/guarded.h"
#include "platform/core/random.h"
#include "platform/core/tween.h"

namespace ls {

class Engine;

// A template: builds an object tree under `root` (named after the prefab). Instantiating it runs
// the creation hooks of everything built.
struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

// A scene of the build: its index, its name and the function that lays out its objects.
struct SceneInfo {
    int buildIndex = 0;
    std::string name;
    std::function<void(Engine&)> build;
};

// The build's scenes by index; each engine has its own, which the game fills before the first load.
class SceneRegistry {
public:
    // The current engine's (Engine::get().scenes()).
    static SceneRegistry& current();
    void add(SceneInfo scene);
    const SceneInfo* find(int buildIndex) const;
    int count() const { return static_cast<int>(scenes_.size()); }
    void clear() { scenes_.clear(); }

private:
    std::vector<SceneInfo> scenes_;
};

// A background scene load. The scene is built inert at the end of the frame that asked for it and
// waits there (progress 0.9) until allowSceneActivation is set; it is then switched in at the end
// of that frame. Awaitable from a routine (co_await *op).
// Only one background load waits at a time. A newer loadSceneAsync settles the waiting one at
// once, a plain scene load or closeScenes when it runs: it reports done (progress 1), and the
// scene it built is discarded, never woken (its inert objects go at the end of the frame).
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : (built_ ? 0.9f : 0.0f); }
    bool allowSceneActivation = true;

private:
    friend class Engine;
    int buildIndex_ = 0;
    bool built_ = false;
    bool done_ = false;
};

// A platform service that takes part in the frame (window, physics, rendering, downloads).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void processEvents() {}
    // Called once per fixed step, after every fixedUpdate.
    virtual void physicsStep(float /*dt*/) {}
    virtual void draw() {}
    // Just before a scene load removes the old scene's objects.
    virtual void beforeSceneLoad() {}
};

namespace engine_detail {
std::size_t nextSystemSlot();
// One small number per system kind, so finding a system is an index (facades ask every frame).
template <class T>
std::size_t systemSlot() {
    static const std::size_t slot = nextSystemSlot();
    return slot;
}
}  // namespace engine_detail

struct EngineSettings {
    bool headless = true;
    double fixedFrame = 1.0 / 60.0;  // headless frame length
    std::uint64_t seed = 0;
    bool seeded = false;
    // Components that only draw (see-through, name tags, glow rings) do their work; a headless run
    // of whole matches turns them off, as no game result may depend on them.
    bool visuals = true;
};

class Engine {
public:
    static constexpr float kFixedStep = 0.02f;
    static constexpr int kMaxStepsPerFrame = 8;
    static constexpr double kMaxFrame = 0.1;
    // Rounds of destruction (hooks asking for more) in one frame; the rest waits a frame.
    static constexpr int kMaxDestroyRounds = 64;
    // Periods a repeating call that fell behind catches up in one pass.
    static constexpr int kMaxCatchUpRepeats = 1000;

    explicit Engine(EngineSettings settings = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (the last one constructed and not yet destroyed); null when none.
    static Engine* current();
    static Engine& get();

    // --- objects ---
    // A new active top-level object (or under `parent`). Created during a scene build or prefab
    // instantiation it stays inert until that build is woken.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Builds a copy of `prefab` at the pose given (world), under `parent`, and runs its creation
    // hooks before returning.
    GameObject& instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent = nullptr);
    GameObject& instantiate(const Prefab& prefab, Transform* parent = nullptr);
    // Queues the object and its children for the end of the frame (or after `delay` seconds of game
    // time). Until then they exist; a second request is ignored.
    void destroy(GameObject* object, float delay = 0);
    void destroy(Component* component);
    // Keeps a top-level object (and its tree) alive across scene loads.
    void dontDestroyOnLoad(GameObject* object);

    // First active object with this name / tag, in creation order; null if none.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
    // The first / every component of kind T on an active object (any object if includeInactive).
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (o->inert_ || (!includeInactive && !o->activeInHierarchy_)) continue;
            if (auto* t = o->getComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_) {
            if (o->inert_ || (!includeInactive && !o->activeInHierarchy_)) continue;
            for (auto& c : o->components())
                if (auto* t = componentAs<T>(c.get())) out.push_back(t);
        }
        return out;
    }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // --- scenes ---
    // Builds `info` inert and wakes it now, with no unloading: for tests and the first scene.
    void buildScene(const SceneInfo& info);
    void buildScene(std::function<void(Engine&)> build, int buildIndex = 0);
    // Loads the registered scene at the end of this frame. An unknown index is an error in the log.
    void loadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
    int activeSceneIndex() const { return activeScene_; }
    SceneRegistry& scenes() { return *registry_; }
    void setSceneRegistry(SceneRegistry* registry) { registry_ = registry; }
    // Number of scene loads done (0 before the first).
    int sceneLoads() const { return sceneLoads_; }
    // Closes everything, survivors included, as a scene unload does (onDisable, then onDestroy,
    // object by object in creation order): the way out of a run, so state saved on the way out
    // (the play time, the profile) is written before the store closes.
    void closeScenes();

    // --- the frame ---
    // Advances one frame of `realSeconds` (clamped to 0.1); headless runs pass the fixed frame.
    void advanceFrame(double realSeconds);
    void advanceFrame() { advanceFrame(settings_.fixedFrame); }
    // Runs frames until `seconds` of running time have passed or quit() was called.
    void runFor(double seconds);
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // While paused (window minimised or unfocused), frames still run with no game time.
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    const EngineSettings& settings() const { return settings_; }
    bool headless() const { return settings_.headless; }
    bool visuals() const { return settings_.visuals; }

    // --- time ---
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    double realtimeSinceStartup() const { return realTime_; }
    double runningTime() const { return runningTime_; }
    std::uint64_t frameCount() const { return frame_; }
    bool inFixedStep() const { return inFixedStep_; }

    Random& random() { return random_; }
    TweenSystem& tweens() { return tweens_; }

    // --- systems ---
    // The system of kind T, created (T(Engine&)) on first use; systems run in creation order.
    // Systems also hold the state that belongs to a run (the store, input, app info, ...), so a new
    // engine starts clean and destroying it releases them.
    template <class T>
    T& system() {
        const std::size_t slot = engine_detail::systemSlot<T>();
        if (slot < bySlot_.size() && bySlot_[slot]) return static_cast<T&>(*bySlot_[slot]);
        return static_cast<T&>(addSystem(slot, std::make_unique<T>(*this)));
    }
    template <class T>
    T* findSystem() const {
        const std::size_t slot = engine_detail::systemSlot<T>();
        return slot < bySlot_.size() ? static_cast<T*>(bySlot_[slot]) : nullptr;
    }

    // --- used by GameObject and Component ---
    void attachComponent(GameObject& object, std::unique_ptr<Component> component);
    void setObjectActive(GameObject& object, bool active);
    void setComponentEnabled(Component& component, bool enabled);
    void reparented(GameObject& object);
    // Puts back the hook entries of `component` taken out while it slept or was not live, for
    // the hooks it may now receive.
    void unpark(Component& component);
    // Timed calls and routines (Component forwards here).
    void scheduleCall(Component& owner, std::string name, std::function<void()> fn, float delay, float period,
                      bool repeating);
    void cancelCalls(const Component& owner, std::string_view name, bool all);
    // Room for `n` more calls pending at once, made now (at a scene's build) rather than mid-match.
    void reserveCalls(std::size_t n);
    bool hasCalls(const Component& owner, std::string_view name, bool all) const;
    RoutineHandle startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopRoutinesOf(const Component& owner);
    std::size_t runningRoutines() const;
    std::function<bool()> startNested(Routine&& child);

private:
    // The scheduler's entries and the hook lists: engine_internal.h.
    struct TimedCall;
    struct RoutineEntry;
    struct HookList;
    struct SystemEntry {
        std::size_t slot;
        std::unique_ptr<EngineSystem> system;
    };
    struct PendingDestroy {
        Ref<GameObject> object;
        double due;
    };

    EngineSystem& addSystem(std::size_t slot, std::unique_ptr<EngineSystem> system);
    void destroySystems();
    void wakeBatch(const std::vector<GameObject*>& batch);
    void refreshActive(GameObject& object, bool parentActive);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void startPass();
    // One frame hook over its list; `Bit` names the hook (Component::kFixedUpdateBit, ...), so the
    // call is a plain virtual call made without a member pointer.
    template <std::uint8_t Bit>
    void runHook(HookList& list);
    static void mergePending(HookList& list);
    // Merges the woken entries into a pass under way; `i` is the current entry, kept in place.
    static void mergeWoken(HookList& list, std::size_t& i);
    HookList& hookList(std::uint8_t bit);
    void registerHooks(Component& c);
    void unregisterHooks(Component& c);
    void schedulerPass();
    void timedPass();
    // Takes an ended call out of the lists and keeps it, emptied, for the next one.
    void endCall(TimedCall& call);
    void routinePass();
    // Whether `r` may resume now; a wait that throws ends it (false).
    bool routineReady(RoutineEntry& r);
    void resumeRoutine(RoutineEntry& r);
    void finishRoutine(RoutineEntry& r);
    void destroyQueued();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& c);
    void freeDestroyed();
    void performSceneLoad();
    void discardAsyncLoad();
    static void markLeaving(GameObject& root);
    static bool doomed(const Component& c) { return c.destroying_ || c.object_->destroying_; }
    void buildInert(const std::function<void(Engine&)>& build, std::vector<GameObject*>& built);

    EngineSettings settings_;
    SceneRegistry ownScenes_;
    SceneRegistry* registry_;
    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
    // refreshActive's copies of the components and children it walks, as stacks shared by its
    // nested calls (hooks may activate objects too): a match activates objects every frame.
    std::vector<Component*> activeComponents_;
    std::vector<Transform*> activeChildren_;
    std::uint64_t nextOrder_ = 1;
    int inertDepth_ = 0;
    std::vector<GameObject*>* buildTarget_ = nullptr;

    std::unique_ptr<HookList> fixedList_, updateList_, lateList_;
    std::vector<Ref<Component>> startQueue_;

    std::vector<std::unique_ptr<TimedCall>> calls_;       // in no order: each knows its place
    std::vector<std::unique_ptr<TimedCall>> spareCalls_;  // ended, emptied, for scheduleCall to reuse
    // Every call not yet ended, as a heap with the earliest due (then the earliest made) on top, so a
    // pass looks only at the calls that are due. A cancelled call ends when it reaches the top.
    std::vector<TimedCall*> callHeap_;
    std::uint64_t callSeq_ = 0;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t routineSeq_ = 0;
    std::vector<RoutineEntry*> routineStack_;

    std::vector<PendingDestroy> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    bool anyDestroyed_ = false;

    int activeScene_ = -1;
    int requestedScene_ = -1;
    int sceneLoads_ = 0;
    bool buildingComingScene_ = false;
    std::shared_ptr<AsyncOperation> asyncLoad_;
    std::vector<GameObject*> asyncBuilt_;

    std::vector<SystemEntry> systems_;   // creation order
    std::vector<EngineSystem*> bySlot_;  // by engine_detail::systemSlot
    TweenSystem tweens_;
    Random random_;

    double time_ = 0, realTime_ = 0, runningTime_ = 0, accumulator_ = 0;
    float deltaTime_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
    std::uint64_t frame_ = 0;
    bool inFixedStep_ = false;
    bool paused_ = false;
    bool quitRequested_ = false;
    Engine* previous_ = nullptr;
};

// Static spellings of the engine's clocks, for game code.
struct Time {
    static float time() { return static_cast<float>(Engine::get().time()); }
    static float deltaTime() { return Engine::get().deltaTime(); }
    static float fixedDeltaTime() { return Engine::kFixedStep; }
    static float unscaledDeltaTime() { return Engine::get().unscaledDeltaTime(); }
    static float timeScale() { return Engine::get().timeScale(); }
    static void setTimeScale(float s) { Engine::get().setTimeScale(s); }
    static std::uint64_t frameCount() { return Engine::get().frameCount(); }
    static float realtimeSinceStartup() { return static_cast<float>(Engine::get().realtimeSinceStartup()); }
};

}  // namespace ls
