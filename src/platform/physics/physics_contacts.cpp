// Pairs and hooks: after a step, this step's manifold points are compared with the last step's
// pairs, the hook calls that follow are collected, and only then delivered. Nothing of the game runs
// inside Bullet.

#include <algorithm>

#include "platform/physics/physics_internal.h"

namespace ls {

using namespace physics_detail;

namespace {

// A pair begins when its closest points are this near (metres; negative is overlap) and lasts while
// Bullet keeps any point for it. Bullet holds points until they are about 0.02 apart, so beginning
// nearer than that keeps a resting contact from flickering.
constexpr float kBeginDistance = 0.005f;
constexpr float kStayDistance = 0.05f;

Vec3 bodyVelocity(const ColliderRec& r) {
    return r.owner ? toVec(r.owner->stepVelocity) : Vec3(0);
}

Collision collisionFor(const Event& e, Collider& self, Collider& other, Rigidbody* otherBody, bool flip) {
    Collision col;
    col.collider = &other;
    col.gameObject = other.gameObject();
    col.rigidbody = otherBody;
    col.relativeVelocity = flip ? e.velocityA - e.velocityB : e.velocityB - e.velocityA;
    col.contacts.reserve(e.contacts.size());
    for (ContactPoint p : e.contacts) {
        if (flip) p.normal = -p.normal;
        p.thisCollider = &self;
        p.otherCollider = &other;
        col.contacts.push_back(p);
    }
    return col;
}

}  // namespace

ColliderRec* PhysicsWorld::Impl::resolve(const btCollisionObject* obj, int index) const {
    auto* p = static_cast<const ProxyInfo*>(obj->getUserPointer());
    if (!p) return nullptr;
    if (p->collider) return p->collider;
    if (!p->body) return nullptr;
    if (p->body->direct) return p->body->solids.front();
    const btCompoundShape& cs = *p->body->compound;
    if (index >= 0 && index < cs.getNumChildShapes())
        return static_cast<ColliderRec*>(cs.getChildShape(index)->getUserPointer());
    return p->body->solids.size() == 1 ? p->body->solids.front() : nullptr;
}

void PhysicsWorld::Impl::gatherPoints() {
    points.clear();
    keys.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int k = m->getNumContacts();
        // A trigger pair needs only this step's nearest point, which its pair algorithm makes afresh
        // each step: its points are dropped once read, so Bullet neither refreshes nor matches them.
        const bool trigger = !m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse();
        for (int j = 0; j < k; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            ColliderRec* a = resolve(m->getBody0(), p.m_index0);
            ColliderRec* b = resolve(m->getBody1(), p.m_index1);
            if (!a || !b || a == b) continue;
            // Filled in place: a point built on the stack and copied in stalls on store forwarding.
            RawPoint& rp = points.emplace_back();
            if (a->serial > b->serial) {
                rp.a = b;
                rp.b = a;
                rp.onA = p.m_positionWorldOnB;
                rp.onB = p.m_positionWorldOnA;
                rp.normalOnB = -p.m_normalWorldOnB;
            } else {
                rp.a = a;
                rp.b = b;
                rp.onA = p.m_positionWorldOnA;
                rp.onB = p.m_positionWorldOnB;
                rp.normalOnB = p.m_normalWorldOnB;
            }
            rp.distance = p.getDistance();
            keys.push_back({rp.a->serial, rp.b->serial, static_cast<std::uint32_t>(points.size() - 1)});
        }
        if (trigger && k > 0) m->clearManifold();
    }
    std::sort(keys.begin(), keys.end(), [](const PointKey& x, const PointKey& y) {
        if (x.lo != y.lo) return x.lo < y.lo;
        if (x.hi != y.hi) return x.hi < y.hi;
        return x.index < y.index;
    });
}

bool PhysicsWorld::Impl::hasPair(std::uint64_t lo, std::uint64_t hi) const {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(lo, hi),
                               [](const PairState& s, const std::pair<std::uint64_t, std::uint64_t>& k) {
                                   return s.lo != k.first ? s.lo < k.first : s.hi < k.second;
                               });
    return it != pairs.end() && it->lo == lo && it->hi == hi;
}

void PhysicsWorld::Impl::endPairsSilently(ColliderRec& r) {
    std::erase_if(pairs, [&](const PairState& s) { return s.a == &r || s.b == &r; });
    r.epoch = nextEpoch++;
}

void PhysicsWorld::Impl::collectEvents(StepEvents& out) {
    std::vector<PairState> next = std::move(nextPairs);
    std::vector<Event>& exits = out.exits;
    std::vector<Event>& enters = out.enters;
    next.clear();
    exits.clear();
    enters.clear();
    next.reserve(pairs.size() + 8);
    auto exitOf = [&](const PairState& s) {
        if (!s.trigger || !eligible(*s.a, *s.b)) return;  // a pair that can no longer exist ends quietly
        exits.push_back(
            {EventKind::TriggerExit, s.lo, s.hi, s.a->c, s.b->c, s.a->epoch, s.b->epoch, {}, {}, {}});
    };
    std::size_t i = 0, j = 0;
    auto point = [&](std::size_t k) -> const RawPoint& { return points[keys[k].index]; };
    while (i < keys.size() || j < pairs.size()) {
        const bool haveGroup = i < keys.size();
        const bool haveState = j < pairs.size();
        const PairState* s = haveState ? &pairs[j] : nullptr;
        if (haveGroup && haveState && (s->lo < keys[i].lo || (s->lo == keys[i].lo && s->hi < keys[i].hi))) {
            exitOf(*s);
            ++j;
            continue;
        }
        if (!haveGroup) {
            exitOf(*s);
            ++j;
            continue;
        }
        std::size_t end = i;
        float minDist = point(i).distance;
        while (end < keys.size() && keys[end].lo == keys[i].lo && keys[end].hi == keys[i].hi) {
            minDist = std::min(minDist, point(end).distance);
            ++end;
        }
        ColliderRec& a = *point(i).a;
        ColliderRec& b = *point(i).b;
        const bool trigger = a.builtTrigger || b.builtTrigger;
        const bool existed = s && s->lo == keys[i].lo && s->hi == keys[i].hi;
        if (existed) ++j;
        if (eligible(a, b)) {
            if (existed && s->trigger == trigger && minDist <= kStayDistance) {
                next.push_back(*s);
            } else {
                if (existed) exitOf(*s);
                if (minDist <= kBeginDistance) {
                    next.push_back({a.serial, b.serial, &a, &b, trigger});
                    Event e{trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter,
                            a.serial,
                            b.serial,
                            a.c,
                            b.c,
                            a.epoch,
                            b.epoch,
                            {},
                            bodyVelocity(a),
                            bodyVelocity(b)};
                    if (!trigger)
                        for (std::size_t k = i; k < end; ++k) {
                            const RawPoint& p = point(k);
                            ContactPoint cp;
                            cp.point = toVec((p.onA + p.onB) * 0.5f);
                            cp.normal = toVec(p.normalOnB);
                            cp.separation = p.distance;
                            e.contacts.push_back(cp);
                        }
                    enters.push_back(std::move(e));
                }
            }
        }
        i = end;
    }
    std::swap(pairs, next);
    nextPairs = std::move(next);
}

// Hooks may disable, deactivate, move, re-parent or destroy anything. An event starts only if both
// colliders and the pair still stand; once its first half is delivered, the second goes out while
// both colliders still exist.
void PhysicsWorld::Impl::dispatch(const StepEvents& events) {
    auto live = [&](const Ref<Collider>& r) {
        Collider* c = r.get();
        return c && c->rec_ && c->isActiveAndEnabled();
    };
    auto valid = [&](const Event& e) {
        return live(e.a) && live(e.b) && e.a->rec_->epoch == e.epochA && e.b->rec_->epoch == e.epochB &&
               (e.kind == EventKind::TriggerExit || hasPair(e.lo, e.hi));
    };
    auto deliver = [&](const Event& e, bool toB) {
        Collider& self = toB ? *e.b.get() : *e.a.get();
        Collider& other = toB ? *e.a.get() : *e.b.get();
        GameObject& target = *self.gameObject();
        switch (e.kind) {
            case EventKind::TriggerExit:
                target.sendTriggerExit(other);
                break;
            case EventKind::TriggerEnter:
                target.sendTriggerEnter(other);
                break;
            case EventKind::CollisionEnter:
                target.sendCollisionEnter(collisionFor(
                    e, self, other,
                    other.rec_ && other.rec_->owner ? other.rec_->owner->rb : other.attachedRigidbody(),
                    toB));
                break;
        }
    };
    for (auto* list : {&events.exits, &events.enters})
        for (const Event& e : *list) {
            if (!valid(e)) continue;
            deliver(e, false);
            // The same contact reaches the second object even if the first hook switched a
            // collider off (an object that attaches itself to the other on contact disables its
            // collider, and the other must still hear of it). Its components get it only while
            // they are live.
            if (e.a.get() && e.b.get()) deliver(e, true);
        }
}

}  // namespace ls
