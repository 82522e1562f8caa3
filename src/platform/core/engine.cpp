#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/core/log.h"

namespace ls {

namespace {
Engine* gCurrent = nullptr;
constexpr double kStepEpsilon = 1e-9;
}  // namespace

// ---------------------------------------------------------------- scene registry

SceneRegistry& SceneRegistry::global() {
    static SceneRegistry r;
    return r;
}

void SceneRegistry::add(SceneInfo scene) {
    for (auto& s : scenes_)
        if (s.buildIndex == scene.buildIndex) {
            s = std::move(scene);
            return;
        }
    scenes_.push_back(std::move(scene));
}

const SceneInfo* SceneRegistry::find(int buildIndex) const {
    for (auto& s : scenes_)
        if (s.buildIndex == buildIndex) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- routine clocks

namespace detail {
double routineGameTime() {
    return Engine::get().time();
}
double routineRealTime() {
    return Engine::get().realtimeSinceStartup();
}
std::uint64_t routineFrame() {
    return Engine::get().frameCount();
}
std::function<bool()> startNestedRoutine(Routine&& child) {
    return Engine::get().startNested(std::move(child));
}
}  // namespace detail

// ---------------------------------------------------------------- life

Engine::Engine(EngineSettings settings)
    : settings_(settings), registry_(&SceneRegistry::global()), previous_(gCurrent) {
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
    tweens_.clear();
    startQueue_.clear();
    fixedList_ = {};
    updateList_ = {};
    lateList_ = {};
    // Children before parents, so no transform points at a freed parent.
    while (!objects_.empty()) objects_.pop_back();
    systems_.clear();
    if (gCurrent == this) gCurrent = previous_;
}

Engine* Engine::current() {
    return gCurrent;
}

Engine& Engine::get() {
    assert(gCurrent && "no Engine exists: create one before using scene objects or Time");
    return *gCurrent;
}

void Engine::reportUnhandled(const Object* context, std::string_view where, std::exception_ptr error) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::game().error("Unhandled exception in " + std::string(where) + ": " + what, context);
}

// ---------------------------------------------------------------- objects

GameObject& Engine::createObject(std::string name, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(this, std::move(name), nextOrder_++));
    GameObject& o = *owned;
    o.comingScene_ = buildingComingScene_;
    objects_.push_back(std::move(owned));
    if (parent) {
        o.transform_.parent_ = parent;
        parent->children_.push_back(&o.transform_);
    }
    if (inertDepth_ > 0) {
        o.inert_ = true;
        if (buildTarget_) buildTarget_->push_back(&o);
    } else {
        o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    }
    return o;
}

void Engine::buildInert(const std::function<void(Engine&)>& build, std::vector<GameObject*>& built) {
    auto* savedTarget = buildTarget_;
    buildTarget_ = &built;
    ++inertDepth_;
    try {
        build(*this);
    } catch (...) {
        reportUnhandled(nullptr, "scene build", std::current_exception());
    }
    --inertDepth_;
    buildTarget_ = savedTarget;
}

GameObject& Engine::instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent) {
    // Inside an outer build the copy joins that build and wakes with it.
    const bool outer = inertDepth_ > 0;
    std::vector<GameObject*> built;
    auto* savedTarget = buildTarget_;
    if (!outer) buildTarget_ = &built;
    ++inertDepth_;
    GameObject& root = createObject(prefab.name, parent);
    root.transform_.setPosition(position);
    root.transform_.setRotation(rotation);
    if (prefab.build) {
        try {
            prefab.build(root);
        } catch (...) {
            reportUnhandled(&root, "prefab " + prefab.name, std::current_exception());
        }
    }
    --inertDepth_;
    buildTarget_ = savedTarget;
    if (!outer) wakeBatch(built);
    return root;
}

GameObject& Engine::instantiate(const Prefab& prefab, Transform* parent) {
    GameObject& root = instantiate(prefab, Vec3(0), Quat(1, 0, 0, 0), parent);
    return root;
}

// Wakes a batch built inert: first every object joins the scene (finds see it, its active state
// is known), then awake and onEnable run object by object in creation order, component by
// component. A hook may activate or deactivate an object further down the batch; that object's
// own turn then finds the work done.
void Engine::wakeBatch(const std::vector<GameObject*>& batch) {
    for (GameObject* o : batch) o->inert_ = false;
    for (GameObject* o : batch) {
        bool active = o->activeSelf_;
        for (Transform* p = o->transform_.parent_; p && active; p = p->parent_)
            active = p->owner_->activeSelf_;
        o->activeInHierarchy_ = active;
    }
    for (GameObject* o : batch) {
        if (o->dead_) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            if (!o->activeInHierarchy_) break;
            Component& c = *o->components_[i];
            if (!c.awoken_ && !c.destroying_) {
                c.awoken_ = true;
                guarded(c, "awake", [&] { c.awake(); });
            }
            if (c.enabled_ && !c.live_ && !c.destroying_ && o->activeInHierarchy_) enableComponent(c);
        }
    }
}

void Engine::attachComponent(GameObject& o, std::unique_ptr<Component> comp) {
    Component& c = *comp;
    c.object_ = &o;
    c.order_ = (o.order_ << 16) | (o.nextComponentOrder_++ & 0xffff);
    o.components_.push_back(std::move(comp));
    registerHooks(c);
    guarded(c, "attached", [&] { c.attached(); });
    if (!o.inert_ && o.activeInHierarchy_) {
        c.awoken_ = true;
        guarded(c, "awake", [&] { c.awake(); });
        if (c.enabled_ && !c.live_ && !c.destroying_ && o.activeInHierarchy_) enableComponent(c);
    }
}

void Engine::enableComponent(Component& c) {
    c.live_ = true;
    if (!c.started_) startQueue_.push_back(&c);
    guarded(c, "onEnable", [&] { c.onEnable(); });
}

void Engine::disableComponent(Component& c) {
    c.live_ = false;
    guarded(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::setComponentEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    GameObject& o = *c.object_;
    if (o.inert_ || !o.activeInHierarchy_ || !c.awoken_ || c.destroying_) return;
    if (enabled && !c.live_)
        enableComponent(c);
    else if (!enabled && c.live_)
        disableComponent(c);
}

void Engine::setObjectActive(GameObject& o, bool active) {
    if (o.activeSelf_ == active) return;
    o.activeSelf_ = active;
    if (o.inert_) return;
    Transform* p = o.transform_.parent_;
    refreshActive(o, !p || p->owner_->activeInHierarchy_);
}

void Engine::reparented(GameObject& o) {
    if (o.inert_) return;
    Transform* p = o.transform_.parent_;
    refreshActive(o, !p || p->owner_->activeInHierarchy_);
}

void Engine::refreshActive(GameObject& o, bool parentActive) {
    const bool now = o.activeSelf_ && parentActive;
    if (now == o.activeInHierarchy_ || o.inert_) return;
    o.activeInHierarchy_ = now;
    // Hooks may add components or re-parent children: walk copies.
    std::vector<Component*> comps;
    comps.reserve(o.components_.size());
    for (auto& c : o.components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (o.activeInHierarchy_ != now) return;  // a hook flipped it back; that call finished the job
        if (c->destroying_ && !c->live_) continue;
        if (now) {
            if (!c->awoken_) {
                c->awoken_ = true;
                guarded(*c, "awake", [&] { c->awake(); });
            }
            if (c->enabled_ && !c->live_ && o.activeInHierarchy_) enableComponent(*c);
        } else {
            if (c->live_) disableComponent(*c);
            stopRoutinesOf(*c);
        }
    }
    std::vector<Transform*> kids = o.transform_.children_;
    for (Transform* k : kids)
        if (k->parent_ == &o.transform_) refreshActive(*k->owner_, o.activeInHierarchy_);
}

void Engine::destroy(GameObject* object, float delay) {
    if (!object || object->destroying_) return;
    if (delay > 0) {
        destroyQueue_.push_back({object, time_ + delay});
        return;
    }
    object->destroying_ = true;
    destroyQueue_.push_back({object, -1});
}

void Engine::destroy(Component* c) {
    if (!c || c->destroying_) return;
    c->destroying_ = true;
    // Its timed calls never fire once destruction is asked for.
    cancelCalls(*c, {}, true);
    componentDestroyQueue_.push_back(c);
}

void Engine::dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Transform* t = &object->transform_;
    while (t->parent_) t = t->parent_;
    t->owner_->survives_ = true;
}

GameObject* Engine::find(std::string_view name) const {
    for (auto& o : objects_)
        if (!o->inert_ && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->inert_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->inert_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

// ---------------------------------------------------------------- destruction

void Engine::destroyNow(GameObject& root) {
    if (root.dead_) return;
    // Everything under root, parents before children.
    std::vector<GameObject*> tree{&root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (Transform* k : tree[i]->transform_.children_) tree.push_back(k->owner_);
    for (GameObject* o : tree) o->destroying_ = o->dead_ = true;
    for (GameObject* o : tree)
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.live_) disableComponent(c);
        }
    for (GameObject* o : tree) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            c.destroying_ = true;
            if (c.awoken_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
            cancelCalls(c, {}, true);
            stopRoutinesOf(c);
        }
        o->activeInHierarchy_ = false;
    }
    anyDestroyed_ = true;
}

void Engine::destroyComponentNow(Component& c) {
    if (c.live_) disableComponent(c);
    if (c.awoken_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
    cancelCalls(c, {}, true);
    stopRoutinesOf(c);
    unregisterHooks(c);
    auto& comps = c.object_->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it)
        if (it->get() == &c) {
            comps.erase(it);
            break;
        }
}

void Engine::destroyQueued() {
    // Hooks run here may ask for more destruction; keep going until nothing is due.
    for (int round = 0; round < 64; ++round) {
        std::vector<Ref<GameObject>> due;
        std::vector<PendingDestroy> later;
        for (auto& p : destroyQueue_) {
            if (p.due <= time_)
                due.push_back(p.object);
            else
                later.push_back(p);
        }
        destroyQueue_ = std::move(later);
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        if (due.empty() && comps.empty()) break;
        for (auto& c : comps)
            if (Component* p = c.get(); p && !p->object_->dead_) destroyComponentNow(*p);
        for (auto& r : due)
            if (GameObject* o = r.get()) destroyNow(*o);
    }
    freeDestroyed();
}

void Engine::freeDestroyed() {
    if (!anyDestroyed_) return;
    anyDestroyed_ = false;
    for (auto& o : objects_) {
        if (!o->dead_) continue;
        for (auto& c : o->components_) unregisterHooks(*c);
        // Detach destroyed subtrees from living parents before freeing anything.
        Transform* p = o->transform_.parent_;
        if (p && !p->owner_->dead_) std::erase(p->children_, &o->transform_);
    }
    std::vector<std::unique_ptr<GameObject>> dead;
    std::erase_if(objects_, [&](std::unique_ptr<GameObject>& o) {
        if (!o->dead_) return false;
        dead.push_back(std::move(o));
        return true;
    });
    for (auto& o : dead) {
        o->transform_.parent_ = nullptr;
        o->transform_.children_.clear();
    }
}

// ---------------------------------------------------------------- hook lists

void Engine::registerHooks(Component& c) {
    HookList::Item item{c.order_, &c};
    fixedList_.pending.push_back(item);
    updateList_.pending.push_back(item);
    lateList_.pending.push_back(item);
}

void Engine::unregisterHooks(Component& c) {
    for (HookList* list : {&fixedList_, &updateList_, &lateList_}) {
        auto& items = list->items;
        auto it = std::lower_bound(items.begin(), items.end(), c.order_,
                                   [](const HookList::Item& a, std::uint64_t o) { return a.order < o; });
        if (it != items.end() && it->order == c.order_ && it->c) {
            it->c = nullptr;
            ++list->holes;
        }
        std::erase_if(list->pending, [&](const HookList::Item& i) { return i.c == &c; });
    }
    std::erase_if(startQueue_, [&](const Ref<Component>& r) { return r.get() == &c; });
}

void Engine::runHook(HookList& list, std::uint8_t bit, void (Component::*hook)()) {
    if (!list.pending.empty()) {
        auto mid = list.items.size();
        std::sort(list.pending.begin(), list.pending.end(),
                  [](const HookList::Item& a, const HookList::Item& b) { return a.order < b.order; });
        list.items.insert(list.items.end(), list.pending.begin(), list.pending.end());
        list.pending.clear();
        std::inplace_merge(
            list.items.begin(), list.items.begin() + static_cast<std::ptrdiff_t>(mid), list.items.end(),
            [](const HookList::Item& a, const HookList::Item& b) { return a.order < b.order; });
    }
    if (list.holes > list.items.size() / 4) {
        std::erase_if(list.items, [](const HookList::Item& i) { return i.c == nullptr; });
        list.holes = 0;
    }
    const char* name = bit == Component::kFixedUpdateBit ? "fixedUpdate"
                       : bit == Component::kUpdateBit    ? "update"
                                                         : "lateUpdate";
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list.items[i].c;
        if (!c || !c->live_ || !c->started_ || doomed(*c)) continue;
        try {
            (c->*hook)();
        } catch (...) {
            reportUnhandled(c, name, std::current_exception());
        }
        // The item may have been nulled by a destruction inside the hook; re-read it.
        if (list.items[i].c == c && (c->unused_ & bit)) {
            list.items[i].c = nullptr;
            ++list.holes;
        }
    }
}

void Engine::startPass() {
    while (!startQueue_.empty()) {
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        std::vector<Component*> ready;
        for (auto& r : queue)
            if (Component* c = r.get(); c && c->live_ && !c->started_ && !doomed(*c)) ready.push_back(c);
        std::sort(ready.begin(), ready.end(),
                  [](Component* a, Component* b) { return a->order_ < b->order_; });
        for (Component* c : ready) {
            if (c->started_ || !c->live_ || doomed(*c)) continue;
            c->started_ = true;
            guarded(*c, "start", [&] { c->start(); });
        }
    }
}

// ---------------------------------------------------------------- timed calls

void Engine::scheduleCall(Component& owner, std::string name, std::function<void()> fn, float delay,
                          float period, bool repeating) {
    if (owner.destroying_) return;
    auto call = std::make_unique<TimedCall>();
    call->owner = &owner;
    call->ownerPtr = &owner;
    call->name = std::move(name);
    call->fn = std::move(fn);
    call->due = time_ + std::max(0.0f, delay);
    call->period = period;
    call->repeating = repeating;
    call->seq = callSeq_++;
    calls_.push_back(std::move(call));
}

void Engine::cancelCalls(const Component& owner, std::string_view name, bool all) {
    for (auto& c : calls_)
        if (c->ownerPtr == &owner && (all || c->name == name)) c->cancelled = true;
}

bool Engine::hasCalls(const Component& owner, std::string_view name, bool all) const {
    for (auto& c : calls_)
        if (!c->cancelled && c->ownerPtr == &owner && (all || c->name == name)) return true;
    return false;
}

void Engine::timedPass() {
    if (timeScale_ == 0 || calls_.empty()) return;
    const std::size_t n = calls_.size();
    std::vector<TimedCall*> due;
    for (std::size_t i = 0; i < n; ++i) {
        TimedCall* c = calls_[i].get();
        if (!c->cancelled && c->due <= time_) due.push_back(c);
    }
    if (!due.empty()) {
        std::sort(due.begin(), due.end(), [](const TimedCall* a, const TimedCall* b) {
            return a->due != b->due ? a->due < b->due : a->seq < b->seq;
        });
        for (TimedCall* c : due) {
            // Repeats that fell behind catch up, within reason.
            for (int rep = 0; rep < 1000 && !c->cancelled && c->due <= time_; ++rep) {
                Component* owner = c->owner.get();
                if (!owner || doomed(*owner)) {
                    c->cancelled = true;
                    break;
                }
                if (c->repeating)
                    c->due += std::max(c->period, 1e-4f);
                else
                    c->cancelled = true;
                guarded(*owner, c->name.empty() ? "timed call" : c->name.c_str(), [&] { c->fn(); });
                if (!c->repeating) break;
            }
        }
    }
    std::erase_if(calls_, [](const std::unique_ptr<TimedCall>& c) { return c->cancelled; });
}

// ---------------------------------------------------------------- routines

RoutineHandle Engine::startRoutine(Component& owner, Routine routine) {
    if (!routine) return {};
    GameObject& o = *owner.object_;
    if (o.inert_ || !o.activeInHierarchy_ || owner.destroying_) {
        Log::game().error("Routine couldn't be started because the object '" + o.name_ + "' is inactive",
                          &owner);
        return {};
    }
    auto e = std::make_unique<RoutineEntry>();
    e->id = ++routineSeq_;
    e->owner = &owner;
    e->ownerPtr = &owner;
    e->handle = routine.release();
    e->finished = std::make_shared<bool>(false);
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    resumeRoutine(*raw);
    return {raw->id};
}

std::function<bool()> Engine::startNested(Routine&& child) {
    std::shared_ptr<bool> finished = std::make_shared<bool>(true);
    if (!child) return [finished] { return *finished; };
    if (routineStack_.empty()) {
        Log::game().error("A routine was awaited outside of a running routine");
        return [finished] { return *finished; };
    }
    Component* owner = routineStack_.back()->owner.get();
    if (!owner) return [finished] { return *finished; };
    auto e = std::make_unique<RoutineEntry>();
    e->id = ++routineSeq_;
    e->owner = owner;
    e->ownerPtr = owner;
    e->handle = child.release();
    e->finished = std::make_shared<bool>(false);
    finished = e->finished;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    resumeRoutine(*raw);
    return [finished] { return *finished; };
}

void Engine::resumeRoutine(RoutineEntry& r) {
    r.running = true;
    r.handle.promise().wait = {};
    routineStack_.push_back(&r);
    r.handle.resume();
    routineStack_.pop_back();
    r.running = false;
    r.suspendFrame = frame_;
    if (r.handle.done()) {
        if (auto err = r.handle.promise().error) reportUnhandled(r.owner.get(), "routine", err);
        finishRoutine(r);
    } else if (r.stopped) {
        finishRoutine(r);
    }
}

void Engine::finishRoutine(RoutineEntry& r) {
    r.stopped = true;
    *r.finished = true;
    if (r.handle && !r.running) {
        r.handle.destroy();
        r.handle = {};
    }
}

void Engine::stopRoutine(RoutineHandle handle) {
    for (auto& r : routines_)
        if (r->id == handle.id && !r->stopped) {
            r->stopped = true;
            if (!r->running) finishRoutine(*r);
        }
}

void Engine::stopRoutinesOf(const Component& owner) {
    for (auto& r : routines_)
        if (r->ownerPtr == &owner && !r->stopped) {
            r->stopped = true;
            if (!r->running) finishRoutine(*r);
        }
}

std::size_t Engine::runningRoutines() const {
    std::size_t n = 0;
    for (auto& r : routines_) n += r->stopped ? 0 : 1;
    return n;
}

bool Engine::routineReady(const RoutineEntry& r) const {
    if (frame_ <= r.suspendFrame) return false;  // a wait always lasts into a later frame
    const RoutineWait& w = r.handle.promise().wait;
    switch (w.kind) {
        case RoutineWait::Kind::None:
            return true;
        case RoutineWait::Kind::GameTime:
            return time_ >= w.until;
        case RoutineWait::Kind::RealTime:
            return realTime_ >= w.until;
        case RoutineWait::Kind::Frame:
            return frame_ > w.frame;
        case RoutineWait::Kind::Condition: {
            try {
                return !w.ready || w.ready();
            } catch (...) {
                return true;
            }
        }
    }
    return true;
}

void Engine::routinePass() {
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry* r = routines_[i].get();
        if (r->stopped || !r->handle) continue;
        if (!r->owner.get()) {
            finishRoutine(*r);
            continue;
        }
        if (routineReady(*r)) resumeRoutine(*r);
    }
    std::erase_if(routines_,
                  [](const std::unique_ptr<RoutineEntry>& r) { return r->stopped && !r->running; });
}

void Engine::schedulerPass() {
    timedPass();
    routinePass();
    try {
        tweens_.advance(deltaTime_, unscaledDelta_);
    } catch (...) {
        reportUnhandled(nullptr, "tween", std::current_exception());
    }
}

// ---------------------------------------------------------------- scenes

void Engine::buildScene(const SceneInfo& info) {
    std::vector<GameObject*> built;
    buildInert(info.build, built);
    activeScene_ = info.buildIndex;
    wakeBatch(built);
}

void Engine::buildScene(std::function<void(Engine&)> build, int buildIndex) {
    buildScene(SceneInfo{buildIndex, "", std::move(build)});
}

void Engine::loadScene(int buildIndex) {
    if (!registry_->find(buildIndex)) {
        Log::game().error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
        return;
    }
    requestedScene_ = buildIndex;
}

std::shared_ptr<AsyncOperation> Engine::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex_ = buildIndex;
    if (!registry_->find(buildIndex)) {
        Log::game().error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
        op->done_ = true;
        return op;
    }
    discardAsyncLoad();
    asyncLoad_ = op;
    return op;
}

void Engine::discardAsyncLoad() {
    if (!asyncLoad_) return;
    // Its scene never wakes: the inert objects go with this frame's destruction.
    for (GameObject* o : asyncBuilt_) destroy(o);
    asyncBuilt_.clear();
    asyncLoad_->done_ = true;
    asyncLoad_.reset();
}

void Engine::closeScenes() {
    discardAsyncLoad();
    requestedScene_ = -1;
    for (auto& s : systems_) s.system->beforeSceneLoad();
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->transform_.parent_ && !o->dead_) roots.push_back(o.get());
    for (GameObject* r : roots) markLeaving(*r);
    for (GameObject* r : roots) destroyNow(*r);
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    freeDestroyed();
}

void Engine::markLeaving(GameObject& root) {
    std::vector<Transform*> stack{&root.transform_};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->owner_->destroying_ = true;
        for (Transform* k : t->children_) stack.push_back(k);
    }
}

void Engine::performSceneLoad() {
    // A background load is built inert at the end of the frame that asked for it.
    if (asyncLoad_ && !asyncLoad_->built_) {
        asyncBuilt_.clear();
        buildingComingScene_ = true;
        buildInert(registry_->find(asyncLoad_->buildIndex_)->build, asyncBuilt_);
        buildingComingScene_ = false;
        asyncLoad_->built_ = true;
    }
    const SceneInfo* sync = requestedScene_ >= 0 ? registry_->find(requestedScene_) : nullptr;
    const bool activate = asyncLoad_ && asyncLoad_->built_ && asyncLoad_->allowSceneActivation;
    if (!sync && !activate) return;

    for (auto& s : systems_) s.system->beforeSceneLoad();
    // A plain load replaces everything, a waiting background scene included; switching a
    // background scene in replaces everything but it.
    std::vector<GameObject*> roots;
    for (auto& o : objects_)
        if (!o->transform_.parent_ && !o->survives_ && (sync || !o->comingScene_)) roots.push_back(o.get());
    // Everything leaving is marked first, so hooks run during the unload can tell a closing scene
    // from a deactivation in play.
    for (GameObject* r : roots) markLeaving(*r);
    for (GameObject* r : roots) destroyNow(*r);
    destroyQueue_.clear();
    freeDestroyed();
    ++sceneLoads_;
    if (sync) {
        if (asyncLoad_) asyncLoad_->done_ = true;
        asyncLoad_.reset();
        asyncBuilt_.clear();
        const SceneInfo info = *sync;
        requestedScene_ = -1;
        buildScene(info);
    } else {
        for (auto& o : objects_) o->comingScene_ = false;
        activeScene_ = asyncLoad_->buildIndex_;
        auto op = asyncLoad_;
        auto built = std::move(asyncBuilt_);
        asyncBuilt_.clear();
        asyncLoad_.reset();
        wakeBatch(built);
        op->done_ = true;
    }
}

// ---------------------------------------------------------------- the frame

void Engine::advanceFrame(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    ++frame_;
    realTime_ += realSeconds;
    runningTime_ += realSeconds;
    unscaledDelta_ = paused_ ? 0.0f : static_cast<float>(std::min(realSeconds, kMaxFrame));
    const float frameDelta = unscaledDelta_ * timeScale_;
    time_ += frameDelta;

    for (auto& s : systems_) s.system->processEvents();
    startPass();

    accumulator_ += frameDelta;
    int steps = 0;
    inFixedStep_ = true;
    deltaTime_ = kFixedStep;
    // A hook may stop time inside a step (a match decided by a contact): no further step then.
    while (timeScale_ > 0 && accumulator_ + kStepEpsilon >= kFixedStep && steps < kMaxStepsPerFrame) {
        startPass();
        runHook(fixedList_, Component::kFixedUpdateBit, &Component::fixedUpdate);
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
    runHook(updateList_, Component::kUpdateBit, &Component::update);
    schedulerPass();
    runHook(lateList_, Component::kLateUpdateBit, &Component::lateUpdate);
    if (!settings_.headless)
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->draw();
    destroyQueued();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i].system->endFrame();
    performSceneLoad();
}

void Engine::runFor(double seconds) {
    while (!quitRequested_ && runningTime_ + 1e-9 < seconds) advanceFrame();
}

}  // namespace ls
