// Pairs and hooks: after a step, this step's manifold points are compared with the last step's
// pairs, the hook calls that follow are collected, and only then delivered. Nothing of the game runs
// inside Bullet.

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/physics/physics_internal.h"

namespace ls {

using namespace physics_detail;

namespace {

Vec3 bodyVelocity(const ColliderRec& r) {
    return r.owner ? toVec(r.owner->stepVelocity) : Vec3(0);
}

void fillCollision(Collision& col, const Event& e, const std::vector<ContactPoint>& contacts, Collider& self,
                   Collider& other, Rigidbody* otherBody, bool flip) {
    col.collider = &other;
    col.gameObject = other.gameObject();
    col.rigidbody = otherBody;
    col.relativeVelocity = flip ? e.velocityA - e.velocityB : e.velocityB - e.velocityA;
    col.contacts.clear();
    for (std::uint32_t i = e.contactFirst, end = i + e.contactCount; i < end; ++i) {
        ContactPoint p = contacts[i];
        if (flip) p.normal = -p.normal;
        p.thisCollider = &self;
        p.otherCollider = &other;
        col.contacts.push_back(p);
    }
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
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int k = m->getNumContacts();
        // A trigger pair needs only this step's nearest point, which its pair algorithm makes afresh
        // each step: its points are dropped once read, so Bullet neither refreshes nor matches them.
        // While both sides sleep Bullet skips the pair, and the points it keeps are what hold it.
        const bool trigger = (!m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse()) &&
                             (m->getBody0()->isActive() || m->getBody1()->isActive());
        PointKey* run = nullptr;  // the key of the manifold's last point, while its pair goes on
        for (int j = 0; j < k; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            ColliderRec* a = resolve(m->getBody0(), p.m_index0);
            ColliderRec* b = resolve(m->getBody1(), p.m_index1);
            if (!a || !b || a == b) {
                run = nullptr;
                continue;
            }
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
            const std::uint64_t key = pairKey(rp.a->serial, rp.b->serial);
            if (run && run->pair == key) {
                ++run->count;
            } else {
                keys.push_back({key, static_cast<std::uint32_t>(points.size() - 1), 1});
                run = &keys.back();
            }
        }
        if (trigger && k > 0) m->clearManifold();
    }
    // Listed in point order, so ordering by (pair, first) keeps each pair's points as listed.
    std::sort(keys.begin(), keys.end(), [](const PointKey& x, const PointKey& y) {
        return x.pair != y.pair ? x.pair < y.pair : x.first < y.first;
    });
}

bool PhysicsWorld::Impl::hasPair(std::uint64_t lo, std::uint64_t hi) const {
    for (std::uint64_t d : droppedSerials)
        if (d == lo || d == hi) return false;
    auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(lo, hi),
                               [](const PairState& s, const std::pair<std::uint64_t, std::uint64_t>& k) {
                                   return s.lo != k.first ? s.lo < k.first : s.hi < k.second;
                               });
    return it != pairs.end() && it->lo == lo && it->hi == hi;
}

void PhysicsWorld::Impl::endPairsSilently(ColliderRec& r) {
    droppedSerials.push_back(r.serial);
    // A mover's held pairs go with the rest, and are measured afresh.
    for (SensorEntry& e : r.cache.entries) {
        e.inside = false;
        e.recheck = -std::numeric_limits<double>::infinity();
    }
    r.epoch = nextEpoch++;
}

namespace {

// The serials whose pairs ended silently, sorted; a bit per serial's low bits settles nearly every
// pair without a search.
struct DroppedFilter {
    explicit DroppedFilter(std::vector<std::uint64_t>& dropped) : serials(dropped) {
        std::sort(dropped.begin(), dropped.end());
        for (std::uint64_t d : dropped) maybe.set(d & 4095);
    }
    bool gone(std::uint64_t serial) const {
        return maybe.test(serial & 4095) && std::binary_search(serials.begin(), serials.end(), serial);
    }
    bool gone(const PairState& s) const { return gone(s.lo) || gone(s.hi); }
    const std::vector<std::uint64_t>& serials;
    std::bitset<4096> maybe;
};

}  // namespace

void PhysicsWorld::Impl::sweepPairs() {
    if (droppedSerials.empty()) return;
    const DroppedFilter dropped(droppedSerials);
    std::erase_if(pairs, [&](const PairState& s) { return dropped.gone(s); });
    droppedSerials.clear();
}

void PhysicsWorld::Impl::collectEvents(StepEvents& out) {
    // Pairs ended silently are passed over as the list is walked, rather than swept out first.
    std::optional<DroppedFilter> dropped;
    if (!droppedSerials.empty()) dropped.emplace(droppedSerials);
    auto find = [&](std::uint64_t key) -> PairState* {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const PairState& p, std::uint64_t k) {
            return pairKey(p.lo, p.hi) < k;
        });
        return it != pairs.end() && pairKey(it->lo, it->hi) == key ? &*it : nullptr;
    };
    // Whether each pair a cache let go of or took up is still held, in the order it happened.
    for (const Hold& h : holds)
        if (PairState* p = find(h.key)) p->held = h.held;
    holds.clear();
    // By pair, in the order they came (std::stable_sort would take a buffer from the heap).
    for (std::size_t c = 0; c < changes.size(); ++c) changes[c].order = static_cast<std::uint32_t>(c);
    std::sort(changes.begin(), changes.end(), [](const SensorChange& x, const SensorChange& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    std::vector<PairState> next = std::move(nextPairs);
    std::vector<Event>& exits = out.exits;
    std::vector<Event>& enters = out.enters;
    next.clear();
    exits.clear();
    out.contacts.clear();
    enters.clear();
    // Doubling, as growth would: a list sized to the pairs alone is made again whenever they grow.
    if (next.capacity() < pairs.size() + 8) next.reserve(std::max(2 * next.capacity(), pairs.size() + 64));
    auto exitOf = [&](const PairState& s) {
        if (!s.trigger || !eligible(*s.a, *s.b)) return;  // a pair that can no longer exist ends quietly
        exits.push_back(
            {EventKind::TriggerExit, s.lo, s.hi, s.a->c, s.b->c, s.a->epoch, s.b->epoch, 0, 0, {}, {}});
    };
    auto enterOf = [&](ColliderRec& a, ColliderRec& b, bool trigger, bool held) {
        next.push_back({a.serial, b.serial, &a, &b, trigger, held});
        return Event{trigger ? EventKind::TriggerEnter : EventKind::CollisionEnter,
                     a.serial,
                     b.serial,
                     a.c,
                     b.c,
                     a.epoch,
                     b.epoch,
                     0,
                     0,
                     bodyVelocity(a),
                     bodyVelocity(b)};
    };
    constexpr std::uint64_t kEnd = ~std::uint64_t{0};
    std::size_t i = 0, j = 0, k = 0;
    for (;;) {
        if (dropped)
            while (j < pairs.size() && dropped->gone(pairs[j])) ++j;
        const std::uint64_t pk = i < keys.size() ? keys[i].pair : kEnd;
        const std::uint64_t sk = j < pairs.size() ? pairKey(pairs[j].lo, pairs[j].hi) : kEnd;
        const std::uint64_t ck = k < changes.size() ? changes[k].key : kEnd;
        const std::uint64_t key = std::min({pk, sk, ck});
        if (key == kEnd) break;
        if (sk == key && pairs[j].held && sk < pk && sk < ck) {
            // A run of held pairs with nothing to say about them this step carries on as it is:
            // most pairs are, so they cost a copy and not the walk's questions.
            const std::uint64_t until = std::min(pk, ck);
            std::size_t e = j + 1;
            while (e < pairs.size() && pairs[e].held && pairKey(pairs[e].lo, pairs[e].hi) < until &&
                   !(dropped && dropped->gone(pairs[e])))
                ++e;
            next.insert(next.end(), pairs.begin() + static_cast<std::ptrdiff_t>(j),
                        pairs.begin() + static_cast<std::ptrdiff_t>(e));
            j = e;
            continue;
        }
        const PairState* s = sk == key ? &pairs[j++] : nullptr;
        // The last change of the pair this step says where it stands.
        const SensorChange* change = nullptr;
        while (k < changes.size() && changes[k].key == key) change = &changes[k++];
        std::size_t end = i;
        float minDist = 0;
        if (pk == key) {
            minDist = points[keys[i].first].distance;
            while (end < keys.size() && keys[end].pair == key) {
                for (std::uint32_t p = keys[end].first, e = p + keys[end].count; p < e; ++p)
                    minDist = std::min(minDist, points[p].distance);
                ++end;
            }
        }
        const std::size_t first = i;
        i = end;
        if (s && s->held) {
            // Held: it stands until its cache entry says it has ended.
            if (change && !change->enter)
                exitOf(*s);
            else
                next.push_back(*s);
            continue;
        }
        if (!s && change && change->enter) {
            ColliderRec& a = *change->a;
            ColliderRec& b = *change->b;
            if (eligible(a, b)) enters.push_back(enterOf(a, b, true, true));
            continue;
        }
        if (pk != key) {
            if (s) exitOf(*s);
            continue;
        }
        ColliderRec& a = *points[keys[first].first].a;
        ColliderRec& b = *points[keys[first].first].b;
        const bool trigger = a.builtTrigger || b.builtTrigger;
        if (!eligible(a, b)) continue;
        if (s && s->trigger == trigger && minDist <= kStayDistance) {
            next.push_back(*s);
            continue;
        }
        if (s) exitOf(*s);
        if (minDist > kBeginDistance) continue;
        Event e = enterOf(a, b, trigger, false);
        e.contactFirst = static_cast<std::uint32_t>(out.contacts.size());
        if (!trigger)
            for (std::size_t g = first; g < end; ++g)
                for (std::uint32_t p = keys[g].first, pe = p + keys[g].count; p < pe; ++p) {
                    const RawPoint& rp = points[p];
                    ContactPoint cp;
                    cp.point = toVec((rp.onA + rp.onB) * 0.5f);
                    cp.normal = toVec(rp.normalOnB);
                    cp.separation = rp.distance;
                    out.contacts.push_back(cp);
                }
        e.contactCount = static_cast<std::uint32_t>(out.contacts.size()) - e.contactFirst;
        enters.push_back(e);
    }
    changes.clear();
    std::swap(pairs, next);
    nextPairs = std::move(next);
    droppedSerials.clear();
}

// Hooks may disable, deactivate, move, re-parent or destroy anything. An event starts only if both
// colliders and the pair still stand; once its first half is delivered, the second goes out while
// both colliders still exist.
void PhysicsWorld::Impl::dispatch(const StepEvents& events) {
    if (collisions.size() <= dispatchDepth) collisions.push_back(std::make_unique<Collision>());
    Collision& col = *collisions[dispatchDepth];
    struct Depth {
        std::size_t& d;
        ~Depth() { --d; }
    } depth{++dispatchDepth};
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
                fillCollision(
                    col, e, events.contacts, self, other,
                    other.rec_ && other.rec_->owner ? other.rec_->owner->rb : other.attachedRigidbody(), toB);
                target.sendCollisionEnter(col);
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
