// The engine's life and its frame: construction, the current engine, advanceFrame in the
// order written down in engine.h.

#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

#include "platform/core/engine_internal.h"

namespace ls {

namespace {
Engine* gCurrent = nullptr;
constexpr double kStepEpsilon = 1e-9;
}  // namespace

Engine::Engine(EngineSettings settings)
    : settings_(settings),
      registry_(&ownScenes_),
      fixedList_(std::make_unique<HookList>()),
      updateList_(std::make_unique<HookList>()),
      lateList_(std::make_unique<HookList>()),
      previous_(gCurrent) {
    if (settings_.seeded)
        random_.setSeed(settings_.seed);
    else
        random_.setSeed(
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    gCurrent = this;
}

Engine::~Engine() {
    // Tear down without hooks: the process or test is ending.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    calls_.clear();
    callHeap_.clear();
    tweens_.clear();
    startQueue_.clear();
    *fixedList_ = {};
    *updateList_ = {};
    *lateList_ = {};
    // Children before parents, so no transform points at a freed parent.
    while (!objects_.empty()) objects_.pop_back();
    destroySystems();
    // Out of the stack of live engines, also when a newer one outlives it.
    if (gCurrent == this) gCurrent = previous_;
    for (Engine* e = gCurrent; e; e = e->previous_)
        if (e->previous_ == this) {
            e->previous_ = previous_;
            break;
        }
}

namespace engine_detail {
std::size_t nextSystemSlot() {
    static std::size_t next = 0;
    return next++;
}
}  // namespace engine_detail

EngineSystem& Engine::addSystem(std::size_t slot, std::unique_ptr<EngineSystem> system) {
    if (bySlot_.size() <= slot) bySlot_.resize(slot + 1, nullptr);
    bySlot_[slot] = system.get();
    systems_.push_back({slot, std::move(system)});
    return *bySlot_[slot];
}

void Engine::destroySystems() {
    // In creation order. A system's destructor may still reach another through its facade: one
    // not yet destroyed is found, one already gone is made again and goes later in this loop.
    for (std::size_t i = 0; i < systems_.size(); ++i) {
        std::unique_ptr<EngineSystem> gone = std::move(systems_[i].system);
        bySlot_[systems_[i].slot] = nullptr;
        gone.reset();
    }
    systems_.clear();
    bySlot_.clear();
}

Engine* Engine::current() {
    return gCurrent;
}

Engine& Engine::get() {
    assert(gCurrent && "no Engine exists: create one before using scene objects or Time");
    return *gCurrent;
}

void Engine::advanceFrame(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    ++frame_;
    realTime_ += realSeconds;
    runningTime_ += realSeconds;
    unscaledDelta_ = paused_ ? 0.0f : static_cast<float>(std::min(realSeconds, kMaxFrame));
    const float frameDelta = unscaledDelta_ * timeScale_;
    time_ += frameDelta;

    // By index: a system's hook may make another system (a facade's first use).
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->processEvents();
    startPass();

    accumulator_ += frameDelta;
    int steps = 0;
    inFixedStep_ = true;
    deltaTime_ = kFixedStep;
    // A hook may stop time inside a step (a match decided by a contact): no further step then.
    while (timeScale_ > 0 && accumulator_ + kStepEpsilon >= kFixedStep && steps < kMaxStepsPerFrame) {
        startPass();
        runHook<Component::kFixedUpdateBit>(*fixedList_);
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->physicsStep(kFixedStep);
        accumulator_ -= kFixedStep;
        ++steps;
    }
    if (steps == kMaxStepsPerFrame && accumulator_ + kStepEpsilon >= kFixedStep)
        accumulator_ = std::fmod(accumulator_, static_cast<double>(kFixedStep));  // behind: drop the excess
    // Steps cut off by a stop are dropped, not run when time starts again.
    if (accumulator_ < 0 || timeScale_ == 0) accumulator_ = 0;
    inFixedStep_ = false;
    deltaTime_ = frameDelta;

    startPass();
    runHook<Component::kUpdateBit>(*updateList_);
    schedulerPass();
    runHook<Component::kLateUpdateBit>(*lateList_);
    if (!settings_.headless)
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->draw();
    destroyQueued();
    performSceneLoad();
}

void Engine::runFor(double seconds) {
    while (!quitRequested_ && runningTime_ + 1e-9 < seconds) advanceFrame();
}

}  // namespace ls
