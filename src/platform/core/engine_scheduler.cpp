// The scheduler: timed and repeating calls, routines and their waits, and the pass that runs
// them with the tweens.

#include "platform/core/engine.h"

#include <algorithm>
#include <limits>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"
#include "platform/core/recycle.h"

namespace ls {

namespace detail {
// Runs delayed calls when they fall due, resumes routines whose wait is over, and then advances
// the tweens. A timed call is owned by calls_ and ordered by callHeap_; timedPass takes the due
// ones off the heap, runs them, and puts repeats back or recycles the call through endCall. A
// routine runs at once to its first suspension when started, and routinePass resumes it in later
// frames. Cancelling a call only sets a flag, and a stopped routine's entry stays listed until
// routinePass ends, so entries do not vanish under a running loop.
double routineGameTime(const Engine& engine) {
    return engine.time();
}
double routineRealTime(const Engine& engine) {
    return engine.realtimeSinceStartup();
}
std::uint64_t routineFrame(const Engine& engine) {
    return engine.frameCount();
}
std::function<bool()> startNestedRoutine(Engine& engine, Routine&& child) {
    return engine.startNested(std::move(child));
}
}  // namespace detail

namespace {
// The heap's order, latest first, so std's max-heap tops it with the earliest due, then the earliest
// made: the order a pass runs its due calls in.
struct CallLater {
    template <class C>
    bool operator()(const C* a, const C* b) const {
        // With equal due times, seq 7 ranks below seq 5, so the call made first comes off the heap
        // first.
        return a->due != b->due ? a->due > b->due : a->seq > b->seq;
    }
};
}  // namespace

void Engine::scheduleCall(Component& owner, std::string name, std::function<void()> fn, float delay,
                          float period, bool repeating) {
    if (owner.destroying_) return;
    auto call = takeSpare(spareCalls_);
    call->owner = &owner;
    // Kept for comparing identity only; the owner is reached through the Ref, which may come back
    // null.
    call->ownerPtr = &owner;
    call->name = std::move(name);
    call->fn = std::move(fn);
    // A negative delay counts as zero. Such a call still waits for a timedPass to pick it up.
    call->due = time_ + std::max(0.0f, delay);
    call->period = period;
    call->repeating = repeating;
    call->seq = callSeq_++;
    // The index the call is about to get, so it must be read before the push into calls_.
    call->slot = calls_.size();
    callHeap_.push_back(call.get());
    std::push_heap(callHeap_.begin(), callHeap_.end(), CallLater{});
    calls_.push_back(std::move(call));
    ++owner.timedCalls_;
}

void Engine::reserveCalls(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) spareCalls_.push_back(std::make_unique<TimedCall>());
    // Room for the listed calls plus the spares: 10 calls and 5 spares with n = 20 reserve 35, so
    // using up the spares does not regrow the list.
    calls_.reserve(calls_.size() + spareCalls_.size());
    callHeap_.reserve(calls_.capacity());
}

// Every destroyed component cancels its calls: most have none, and the list can be long.
void Engine::cancelCalls(const Component& owner, std::string_view name, bool all) {
    // The count falls only in endCall, so it includes calls already cancelled, and zero proves
    // there is nothing to scan for.
    if (owner.timedCalls_ == 0) return;
    // The flagged call stays in the heap until it falls due, since only the top can be taken off
    // cheaply. A repeat cancelled from its own function stops after that run.
    for (auto& c : calls_)
        if (c->ownerPtr == &owner && (all || c->name == name)) c->cancelled = true;
}

// A one-shot call is flagged before its function runs, so it no longer counts itself when asked
// from inside.
bool Engine::hasCalls(const Component& owner, std::string_view name, bool all) const {
    if (owner.timedCalls_ == 0) return false;
    for (auto& c : calls_)
        if (!c->cancelled && c->ownerPtr == &owner && (all || c->name == name)) return true;
    return false;
}

// The call must already be off the heap, because its object is emptied for reuse. Removal is by
// swapping: ending slot 1 of 5 moves the call in slot 4 to slot 1 and corrects its slot.
void Engine::endCall(TimedCall& call) {
    if (Component* owner = call.owner.get()) --owner->timedCalls_;
    const std::size_t slot = call.slot;
    std::unique_ptr<TimedCall> ended = std::move(calls_[slot]);
    if (slot + 1 != calls_.size()) {
        calls_[slot] = std::move(calls_.back());
        calls_[slot]->slot = slot;
    }
    calls_.pop_back();
    *ended = TimedCall{};
    spareCalls_.push_back(std::move(ended));
}

void Engine::timedPass() {
    // The heap's front is the earliest call, so one comparison settles that nothing is due. A time
    // scale of zero holds back calls already due as well.
    if (timeScale_ == 0 || callHeap_.empty() || time_ < callHeap_.front()->due) return;
    // The list of due calls keeps its room between passes; a nested pass would start an empty one.
    thread_local std::vector<TimedCall*> kept;
    std::vector<TimedCall*> due;
    due.swap(kept);
    due.clear();
    // As much room as the heap has, so a pass with more calls due than ever takes none.
    if (due.capacity() < callHeap_.capacity()) due.reserve(callHeap_.capacity());
    // Taken off the heap before any runs, in the order they run: calls made by these calls wait
    // for the next pass.
    while (!callHeap_.empty() && callHeap_.front()->due <= time_) {
        std::pop_heap(callHeap_.begin(), callHeap_.end(), CallLater{});
        TimedCall* c = callHeap_.back();
        callHeap_.pop_back();
        if (c->cancelled)
            endCall(*c);
        else
            due.push_back(c);
    }
    for (TimedCall* c : due) {
        // Repeats that fell behind catch up, within reason.
        int rep = 0;
        for (; rep < kMaxCatchUpRepeats && !c->cancelled && c->due <= time_; ++rep) {
            // Looked up before each repeat, because the previous run may have destroyed the owner.
            Component* owner = c->owner.get();
            if (!owner || doomed(*owner)) {
                c->cancelled = true;
                break;
            }
            // Due moves on from its old value, not from the present, which keeps the rhythm:
            // period 0.25, due 1.0 and time 1.6 give runs for 1.0, 1.25 and 1.5, leaving 1.75. The
            // floor makes a zero period advance too.
            if (c->repeating)
                c->due += std::max(c->period, 1e-4f);
            else
                c->cancelled = true;
            guarded(owner, c->name.empty() ? "timed call" : c->name.c_str(), [&] { c->fn(); });
            if (!c->repeating) break;
        }
        if (rep == kMaxCatchUpRepeats && !c->cancelled && c->due <= time_)
            Log::platform().error("Repeating call '" + c->name + "' fell more than " +
                                  std::to_string(kMaxCatchUpRepeats) +
                                  " periods behind; it catches up over the next frames");
    }
    // Ended calls are emptied and kept for the next ones: pulled metal schedules its respawn.
    for (TimedCall* c : due) {
        if (c->cancelled) {
            endCall(*c);
        } else {
            // Repeats return only now, with their new due time; changing it inside the heap would
            // break the heap's order.
            callHeap_.push_back(c);
            std::push_heap(callHeap_.begin(), callHeap_.end(), CallLater{});
        }
    }
    due.clear();
    if (due.capacity() > kept.capacity()) kept.swap(due);
}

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
    // The entry owns the coroutine from here on, and finishRoutine destroys it.
    e->handle = routine.release();
    e->handle.promise().engine = this;
    e->finished = std::make_shared<bool>(false);
    // The body may start more routines and make routines_ reallocate; the entry itself does not
    // move.
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    resumeRoutine(*raw);
    return {raw->id};
}

std::function<bool()> Engine::startNested(Routine&& child) {
    // Starts out true, so a child that cannot be started counts as finished and its parent does
    // not wait forever.
    std::shared_ptr<bool> finished = std::make_shared<bool>(true);
    if (!child) return [finished] { return *finished; };
    if (routineStack_.empty()) {
        Log::game().error("A routine was awaited outside of a running routine");
        return [finished] { return *finished; };
    }
    // The child takes the owner of the routine now running, so stopRoutinesOf ends both.
    Component* owner = routineStack_.back()->owner.get();
    if (!owner) return [finished] { return *finished; };
    auto e = std::make_unique<RoutineEntry>();
    e->id = ++routineSeq_;
    e->owner = owner;
    e->ownerPtr = owner;
    e->handle = child.release();
    e->handle.promise().engine = this;
    e->finished = std::make_shared<bool>(false);
    // Shared with the entry, so the parent can still ask after the entry has been erased.
    finished = e->finished;
    RoutineEntry* raw = e.get();
    routines_.push_back(std::move(e));
    resumeRoutine(*raw);
    return [finished] { return *finished; };
}

void Engine::resumeRoutine(RoutineEntry& r) {
    // While this is set, finishRoutine leaves the coroutine alone, as its frame is executing. A
    // routine that stops itself therefore runs on to its next suspension and is finished below.
    r.running = true;
    r.handle.promise().wait = {};
    routineStack_.push_back(&r);
    r.handle.resume();
    routineStack_.pop_back();
    r.running = false;
    r.suspendFrame = frame_;
    if (r.handle.done()) {
        // The error lives in the promise, so it is read before finishRoutine destroys it.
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
        // Emptied so that a second call does not destroy the coroutine again.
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

// refreshActive calls this when an object turns inactive. disableComponent does not, so routines
// outlast the disabling of their component alone.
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

bool Engine::routineReady(RoutineEntry& r) {
    // A routine suspended in frame 10 is ready in frame 11 at the earliest.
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
            if (!w.ready) return true;
            bool ready = false;
            // A wait that throws ends its routine, as an exception escaping the routine itself does.
            if (!guarded(r.owner.get(), "routine", [&] { ready = w.ready(); })) {
                // The wait is part of the promise destroyed here, so it must not be read
                // afterwards.
                finishRoutine(r);
                return false;
            }
            return ready;
        }
    }
    return true;
}

void Engine::routinePass() {
    // Routines started during the pass land past n and are not visited; they have already run
    // their first stretch.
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

// Timed calls go first, so a routine waiting on a condition sees what they changed in the same
// pass.
void Engine::schedulerPass() {
    timedPass();
    routinePass();
    tweens_.advance(deltaTime_, unscaledDelta_);
}

}  // namespace ls
