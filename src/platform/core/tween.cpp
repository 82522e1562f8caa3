/*
 * Animates transforms, planar layouts and plain numbers over time. Creation goes through add,
 * which fills a reused or new entry and returns a handle holding only the system and an id; the
 * handle looks its entry up again on each call. advance takes an entry through its delay, begin,
 * apply and completion, then moves finished ones to the spare list. Cancelling only marks an entry
 * as done, so callbacks may do it during the pass.
 */
#include "platform/core/tween.h"

#include <cmath>
#include <numbers>

#include "platform/core/game_object.h"
#include "platform/core/guarded.h"
#include "platform/core/recycle.h"

namespace ls {

// Maps progress from 0 to 1 onto a curve with the same two ends. At t = 0.25 InSine gives 1 -
// cos(pi/8), about 0.08, while OutSine gives sin(pi/8), about 0.38.
float applyEase(Ease ease, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return -(std::cos(pi * t) - 1) / 2;
    }
    return t;
}

Tween& Tween::setEase(Ease ease) {
    if (auto* e = system_ ? system_->findEntry(id_) : nullptr) e->ease = ease;
    return *this;
}
Tween& Tween::setDelay(float seconds) {
    if (auto* e = system_ ? system_->findEntry(id_) : nullptr) e->delay = seconds;
    return *this;
}
Tween& Tween::setIgnoreTimeScale(bool ignore) {
    if (auto* e = system_ ? system_->findEntry(id_) : nullptr) e->ignoreTimeScale = ignore;
    return *this;
}
Tween& Tween::setOnUpdate(std::function<void(float)> fn) {
    if (auto* e = system_ ? system_->findEntry(id_) : nullptr) e->onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::setOnUpdateInt(std::function<void(int)> fn) {
    if (auto* e = system_ ? system_->findEntry(id_) : nullptr) e->onUpdateInt = std::move(fn);
    return *this;
}
Tween& Tween::setOnUpdateVec3(std::function<void(Vec3)> fn) {
    if (auto* e = system_ ? system_->findEntry(id_) : nullptr) e->onUpdateVec3 = std::move(fn);
    return *this;
}
Tween& Tween::setOnComplete(std::function<void()> fn) {
    if (auto* e = system_ ? system_->findEntry(id_) : nullptr) e->onComplete = std::move(fn);
    return *this;
}
bool Tween::active() const {
    return system_ && system_->findEntry(id_) != nullptr;
}

// Room for the tweens a match runs at once; the spare list keeps as much, so finishing one never
// grows it.
TweenSystem::TweenSystem() {
    tweens_.reserve(64);
    spare_.reserve(64);
}

Tween TweenSystem::add(Kind kind, GameObject* target, Vec3 from, Vec3 to, float duration) {
    // Both lists grow together so that spare_ has room for every entry in tweens_. Growth moves
    // only the owning pointers, so the Entry that advance is working on stays where it is when a
    // callback adds a tween.
    if (tweens_.size() == tweens_.capacity()) {
        tweens_.reserve(tweens_.capacity() * 2);
        spare_.reserve(tweens_.capacity());
    }
    auto e = takeSpare(spare_);
    // Entries are reused but ids are not, so an old handle cannot reach the tween that later takes
    // over its entry.
    e->id = nextId_++;
    e->kind = kind;
    e->target = target;
    // Kept apart from the handle because a destroyed target and no target both read as null:
    // advance ends the tween in the first case and lets it run in the second.
    e->hasTarget = target != nullptr;
    e->from = from;
    e->to = to;
    e->duration = duration;
    tweens_.push_back(std::move(e));
    return Tween(this, tweens_.back()->id);
}

Tween TweenSystem::move(GameObject& t, Vec3 to, float d) {
    // The empty start is a placeholder that begin replaces with the target's real position.
    return add(Kind::Move, &t, {}, to, d);
}
Tween TweenSystem::moveLocal(GameObject& t, Vec3 to, float d) {
    return add(Kind::MoveLocal, &t, {}, to, d);
}
Tween TweenSystem::moveLocalX(GameObject& t, float to, float d) {
    return add(Kind::MoveLocalX, &t, {}, Vec3(to, 0, 0), d);
}
Tween TweenSystem::moveLocalY(GameObject& t, float to, float d) {
    return add(Kind::MoveLocalY, &t, {}, Vec3(0, to, 0), d);
}
Tween TweenSystem::scale(GameObject& t, Vec3 to, float d) {
    return add(Kind::Scale, &t, {}, to, d);
}
Tween TweenSystem::value(GameObject* t, float from, float to, float d) {
    return add(Kind::Value, t, Vec3(from, 0, 0), Vec3(to, 0, 0), d);
}
Tween TweenSystem::valueInt(GameObject* t, int from, int to, float d) {
    return add(Kind::ValueInt, t, Vec3(static_cast<float>(from), 0, 0), Vec3(static_cast<float>(to), 0, 0),
               d);
}

// Done entries stay in the list until the pass ends; skipping them makes a handle inactive as soon
// as its tween is cancelled.
TweenSystem::Entry* TweenSystem::findEntry(std::uint64_t id) {
    for (auto& e : tweens_)
        if (e->id == id && !e->done) return e.get();
    return nullptr;
}

void TweenSystem::cancel(std::uint64_t id) {
    // Marked, not erased, because advance may be walking the list by index. A cancelled tween does
    // not call onComplete.
    if (auto* e = findEntry(id)) e->done = true;
}

void TweenSystem::cancel(GameObject& target) {
    for (auto& e : tweens_)
        if (e->hasTarget && e->target.get() == &target) e->done = true;
}

void TweenSystem::cancelMoves(GameObject& target) {
    // Works by exclusion: any kind not named here counts as a position tween, so a new kind that
    // moves nothing must be added to the condition.
    for (auto& e : tweens_)
        if (e->hasTarget && e->target.get() == &target && e->kind != Kind::Scale && e->kind != Kind::Value &&
            e->kind != Kind::ValueInt)
            e->done = true;
}

bool TweenSystem::isTweening(const GameObject& target) const {
    for (auto& e : tweens_)
        if (!e->done && e->hasTarget && e->target.get() == &target) return true;
    return false;
}

std::size_t TweenSystem::count() const {
    std::size_t n = 0;
    for (auto& e : tweens_) n += e->done ? 0 : 1;
    return n;
}

void TweenSystem::begin(Entry& e, GameObject* target) {
    e.started = true;
    if (!target) return;
    Transform& tr = target->transform();
    switch (e.kind) {
        case Kind::Move:
            e.from = tr.position();
            break;
        case Kind::MoveLocal:
            e.from = tr.localPosition();
            break;
        case Kind::MoveLocalX:
        case Kind::MoveLocalY:
            // The start has to be read from the same place that apply writes to, and a planar
            // layout takes precedence in both.
            if (auto* p = target->planarLayout())
                e.from = Vec3(p->planarPosition(), 0);
            else
                e.from = tr.localPosition();
            break;
        case Kind::Scale:
            e.from = tr.localScale();
            break;
        case Kind::Value:
        case Kind::ValueInt:
            break;
    }
}

void TweenSystem::apply(Entry& e, GameObject* target, float t) {
    const float k = applyEase(e.ease, t);
    // For example, from 2 to 10 with k = 0.25 gives 2 + 8 * 0.25 = 4.
    const Vec3 v = e.from + (e.to - e.from) * k;
    switch (e.kind) {
        case Kind::Move:
            target->transform().setPosition(v);
            break;
        case Kind::MoveLocal:
            target->transform().setLocalPosition(v);
            break;
        case Kind::MoveLocalX:
        case Kind::MoveLocalY: {
            const bool x = e.kind == Kind::MoveLocalX;
            if (auto* p = target->planarLayout()) {
                // The current position is read back and only one axis replaced, so an x tween and
                // a y tween can run on the same target without undoing each other.
                Vec2 q = p->planarPosition();
                (x ? q.x : q.y) = x ? v.x : v.y;
                p->setPlanarPosition(q);
            } else {
                Vec3 q = target->transform().localPosition();
                (x ? q.x : q.y) = x ? v.x : v.y;
                target->transform().setLocalPosition(q);
            }
            break;
        }
        case Kind::Scale:
            target->transform().setLocalScale(v);
            break;
        case Kind::Value:
            if (e.onUpdate) guarded(target, "tween", [&] { e.onUpdate(v.x); });
            // Returns before the shared callbacks below: onUpdate receives the current value for a
            // number tween, but the eased fraction k for a move or scale.
            return;
        case Kind::ValueInt:
            // Rounds to the nearest integer, halves away from zero: 2.6 is reported as 3.
            if (e.onUpdateInt)
                guarded(target, "tween", [&] { e.onUpdateInt(static_cast<int>(std::lround(v.x))); });
            return;
    }
    if (e.onUpdateVec3) guarded(target, "tween", [&] { e.onUpdateVec3(v); });
    if (e.onUpdate) guarded(target, "tween", [&] { e.onUpdate(k); });
}

void TweenSystem::advance(float dt, float unscaledDt) {
    // Only tweens present when the pass began; callbacks may add or cancel tweens.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry* e = tweens_[i].get();
        if (e->done) continue;
        GameObject* target = e->hasTarget ? e->target.get() : nullptr;
        if (e->hasTarget && !target) {
            e->done = true;
            continue;
        }
        const float step = e->ignoreTimeScale ? unscaledDt : dt;
        if (e->delay > 0) {
            // The pass that brings the delay to zero or below also starts the tween and counts its
            // whole step as elapsed.
            e->delay -= step;
            if (e->delay > 0) continue;
        }
        if (!e->started) begin(*e, target);
        e->elapsed += step;
        // Testing for a zero duration first also keeps the division below from dividing by zero.
        // The last step uses exactly 1, so a long frame lands on the end value instead of passing
        // it.
        const bool finished = e->duration <= 0 || e->elapsed >= e->duration;
        const float t = finished ? 1.0f : e->elapsed / e->duration;
        if (e->kind == Kind::Value || e->kind == Kind::ValueInt || target) apply(*e, target, t);
        // A callback may have cancelled it or destroyed the vector's storage order; re-read by index.
        e = tweens_[i].get();
        if (finished && !e->done) {
            // Set before the callback runs, so inside onComplete the tween already counts as
            // inactive.
            e->done = true;
            if (e->onComplete) {
                auto complete = std::move(e->onComplete);
                // A callback that throws ends only itself; the pass goes on with the other tweens.
                guarded(target, "tween", complete);
            }
        }
    }
    // Finished entries are kept, emptied, for the next tweens: a match starts a few every second.
    recycleEnded(tweens_, spare_, [](const Entry& e) { return e.done; });
}

}  // namespace ls
