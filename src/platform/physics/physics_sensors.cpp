// The sensor pass: Bullet simulates solid bodies only, and the world finds what overlaps each
// trigger itself. Static colliders sit in a grid; each collider riding a body (a mover) keeps the
// statics around it in a cache whose entries hold their pair's state and report only its changes.
// Movers meet each other in a sweep over their boxes, measured every step.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/physics_internal.h"

namespace ls {

using namespace physics_detail;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Covers float error in distances and travel for coordinates up to about 10 km.
constexpr float kSlack = 0.01f;

// Distances between shapes as Bullet's own pair algorithms measure them, so a pair measured here
// begins and ends where Bullet's manifold would have it.
float sphereSphereDistance(const btVector3& c0, float r0, const btVector3& c1, float r1) {
    return (c0 - c1).length() - (r0 + r1);
}

// The box is its inner box rounded by its margin; a centre inside the inner box leaves through the
// nearest face.
float sphereBoxDistance(const btVector3& centre, float radius, const btTransform& boxPose,
                        const btBoxShape& box) {
    const btVector3 rel = boxPose.invXform(centre);
    const btVector3& h = box.getHalfExtentsWithoutMargin();
    const btVector3 closest(std::clamp(rel.x(), -h.x(), h.x()), std::clamp(rel.y(), -h.y(), h.y()),
                            std::clamp(rel.z(), -h.z(), h.z()));
    const float reach = radius + box.getMargin();
    const float d2 = (rel - closest).length2();
    if (d2 > SIMD_EPSILON) return std::sqrt(d2) - reach;
    float face = h.x() - std::abs(rel.x());
    face = std::min(face, h.y() - std::abs(rel.y()));
    face = std::min(face, h.z() - std::abs(rel.z()));
    return -face - reach;
}

// How far apart Bullet keeps a point of the pair's manifold.
float breakingThreshold(const btCollisionDispatcher& d, const btCollisionShape& s0,
                        const btCollisionShape& s1) {
    if (!(d.getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD))
        return gContactBreakingThreshold;
    return std::min(s0.getContactBreakingThreshold(gContactBreakingThreshold),
                    s1.getContactBreakingThreshold(gContactBreakingThreshold));
}

float sphereRadius(const btCollisionShape& s) {
    return static_cast<const btSphereShape&>(s).getRadius();
}

bool boxesMeet(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1, const btVector3& hi1) {
    return lo0.x() <= hi1.x() && lo1.x() <= hi0.x() && lo0.y() <= hi1.y() && lo1.y() <= hi0.y() &&
           lo0.z() <= hi1.z() && lo1.z() <= hi0.z();
}

// Layers both ways: the broadphase's filter for two colliders.
bool layersMeet(const ProxyInfo& a, std::uint32_t layers, std::uint32_t touches) {
    return (a.layers & touches) && (layers & a.touches);
}

// The shape Bullet's manifold for the collider's pairs is made for: a part's is its body's.
const btCollisionShape& manifoldShape(const ColliderRec& r) {
    return r.object ? *r.object->getCollisionShape() : *r.placedOwner->body->getCollisionShape();
}

// Bullet's compound algorithm measures a part only while its box meets the other's shape's box.
bool partApart(const ColliderRec& r, const btTransform& pose, const btCollisionShape& other,
               const btTransform& otherPose) {
    if (r.object || r.placedOwner->direct) return false;
    btVector3 lo0, hi0, lo1, hi1;
    r.shape->getAabb(pose, lo0, hi0);
    other.getAabb(otherPose, lo1, hi1);
    return !boxesMeet(lo0, hi0, lo1, hi1);
}

}  // namespace

// ---------------------------------------------------------------- movers and their caches

void PhysicsWorld::Impl::staticBox(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 t(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= t;
    hi += t;
}

void PhysicsWorld::Impl::addMover(ColliderRec& r) {
    r.mover = true;
    // A cache holds a few statics (under twenty in a whole match): room for them from the start.
    if (r.cache.entries.capacity() == 0 && !spareEntries.empty()) {
        r.cache.entries = std::move(spareEntries.back());
        spareEntries.pop_back();
    }
    r.cache.entries.reserve(32);
    r.moverIndex = movers.size();
    movers.push_back(&r);
    sweepOrderStale = true;
    r.cache.radius = -1;
}

void PhysicsWorld::Impl::removeMover(ColliderRec& r) {
    if (!r.mover) return;
    ColliderRec* last = movers.back();
    movers[r.moverIndex] = last;
    last->moverIndex = r.moverIndex;
    movers.pop_back();
    sweepOrderStale = true;
    r.mover = false;
    r.cache.radius = -1;
    caches.remove(r);
    // Its entries are kept: placed again as a mover before the next pass, its gather carries on the
    // pairs it still has; otherwise the pass ends them.
    leftMovers.push_back(&r);
}

void PhysicsWorld::Impl::dropCache(ColliderRec& r) {
    for (const SensorEntry& e : r.cache.entries)
        if (e.inside) changes.push_back({e.key, e.a, e.b, false});
    r.cache.entries.clear();
    r.cache.radius = -1;
}

btTransform PhysicsWorld::Impl::moverPose(const ColliderRec& r) const {
    if (r.object) return r.object->getWorldTransform();
    const BodyRec& b = *r.placedOwner;
    return b.direct ? b.body->getWorldTransform() : b.body->getWorldTransform() * r.local;
}

SensorEntry PhysicsWorld::Impl::entryFor(ColliderRec& r, std::uint32_t slot, float radius, float ownBreaking,
                                         bool lookUp) const {
    const StaticGrid::Cold& co = statics.cold[slot];
    SensorEntry e;
    e.recheck = -std::numeric_limits<double>::infinity();
    e.obj = co.obj;
    const bool sphere = radius >= 0 && r.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    const int mine = r.shape->getShapeType();
    if (sphere && co.shape == SPHERE_SHAPE_PROXYTYPE) {
        // Bullet's sphere pair keeps a point only while the two touch.
        e.measure = Measure::SphereSphere;
        e.enter = e.stay = 0;
    } else if ((sphere && co.shape == BOX_SHAPE_PROXYTYPE) ||
               (mine == BOX_SHAPE_PROXYTYPE && co.shape == SPHERE_SHAPE_PROXYTYPE)) {
        e.measure = Measure::SphereBox;
        const bool relative = dispatcher.getDispatcherFlags() &
                              btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD;
        e.stay = std::min(kStayDistance,
                          relative ? std::min(ownBreaking, co.breaking) : gContactBreakingThreshold);
        e.enter = std::min(kBeginDistance, e.stay);
    } else {
        e.measure = Measure::Bullet;
        e.enter = kBeginDistance;
        e.stay = kStayDistance;
    }
    ColliderRec* a = &r;
    ColliderRec* b = co.rec;
    if (a->serial > b->serial) std::swap(a, b);
    e.a = a;
    e.b = b;
    e.key = pairKey(a->serial, b->serial);
    e.inside = lookUp && hasPair(a->serial, b->serial);
    return e;
}

float PhysicsWorld::Impl::manifoldBreaking(ColliderRec& r) {
    if (r.object) return shapeBreaking(r);  // its object's shape is its own
    BodyRec& b = *r.placedOwner;
    const btCollisionShape* s = b.body->getCollisionShape();
    if (b.breakingShape != s || b.breaking < 0) {
        b.breakingShape = s;
        b.breaking = s->getContactBreakingThreshold(gContactBreakingThreshold);
    }
    return b.breaking;
}

void PhysicsWorld::Impl::gather(ColliderRec& r, const btVector3& lo, const btVector3& hi, float radius) {
    SensorCache& c = r.cache;
    // The pairs this cache knew: a static found again keeps its pair's state, and a held pair the
    // new gather leaves out is well apart, and ends.
    std::vector<SensorChange>& known = heldScratch;
    known.clear();
    for (const SensorEntry& e : c.entries) known.push_back({e.key, e.a, e.b, e.inside});
    std::sort(known.begin(), known.end(),
              [](const SensorChange& x, const SensorChange& y) { return x.key < y.key; });
    const float ownBreaking = manifoldBreaking(r);
    // Room to move a while before gathering again; measured on a crowded scene.
    const float pad = 1.0f + 0.1f * std::max(radius, 0.0f);
    c.lo = lo - btVector3(pad, pad, pad);
    c.hi = hi + btVector3(pad, pad, pad);
    c.radius = radius;
    caches.insert(r);
    c.entries.clear();
    const float qlo[3] = {c.lo.x(), c.lo.y(), c.lo.z()}, qhi[3] = {c.hi.x(), c.hi.y(), c.hi.z()};
    const bool trigger = r.builtTrigger;
    statics.query(c.lo, c.hi, [&](std::uint32_t s) {
        const StaticGrid::Hot& h = statics.hot[s];
        if (!(h.lo[0] <= qhi[0] && qlo[0] <= h.hi[0] && h.lo[1] <= qhi[1] && qlo[1] <= h.hi[1] &&
              h.lo[2] <= qhi[2] && qlo[2] <= h.hi[2]))
            return;
        if (!(trigger || h.trigger) || !layersMeet(r.proxy, h.layers, h.touches)) return;
        SensorEntry& e = c.entries.emplace_back(entryFor(r, s, radius, ownBreaking, false));
        auto it = std::lower_bound(known.begin(), known.end(), e.key,
                                   [](const SensorChange& k, std::uint64_t key) { return k.key < key; });
        if (it != known.end() && it->key == e.key) {
            e.inside = it->enter;
            it->a = nullptr;  // found again
            return;
        }
        e.inside = hasPair(e.a->serial, e.b->serial);
        if (e.inside) holds.push_back({e.key, true});
    });
    for (const SensorChange& k : known)
        if (k.a && k.enter) changes.push_back({k.key, k.a, k.b, false});
}

float PhysicsWorld::Impl::bulletDistance(const ColliderRec& a, const btTransform& pa, const ColliderRec& b,
                                         const btTransform& pb) {
    auto objectOf = [](const ColliderRec& r) -> const btCollisionObject* {
        return r.object ? r.object.get() : r.placedOwner->body.get();
    };
    const btCollisionObjectWrapper w0(nullptr, a.shape.get(), objectOf(a), pa, -1, -1);
    const btCollisionObjectWrapper w1(nullptr, b.shape.get(), objectOf(b), pb, -1, -1);
    btCollisionAlgorithm* algorithm =
        dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!algorithm) return kInfinity;
    btManifoldResult result(&w0, &w1);
    algorithm->processCollision(&w0, &w1, world.getDispatchInfo(), &result);
    float dist = kInfinity;
    if (const btPersistentManifold* m = result.getPersistentManifold())
        for (int i = 0; i < m->getNumContacts(); ++i)
            dist = std::min(dist, m->getContactPoint(i).getDistance());
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    return dist;
}

float PhysicsWorld::Impl::pairDistance(const ColliderRec& a, const btTransform& pa, const ColliderRec& b,
                                       const btTransform& pb) {
    if (partApart(a, pa, *b.shape, pb) || partApart(b, pb, *a.shape, pa)) return kInfinity;
    const int ta = a.shape->getShapeType(), tb = b.shape->getShapeType();
    if (ta == SPHERE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) {
        const float d = sphereSphereDistance(pa.getOrigin(), sphereRadius(*a.shape), pb.getOrigin(),
                                             sphereRadius(*b.shape));
        return d <= 0 ? d : kInfinity;
    }
    if ((ta == SPHERE_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE) ||
        (ta == BOX_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE)) {
        const bool sphereFirst = ta == SPHERE_SHAPE_PROXYTYPE;
        const ColliderRec& s = sphereFirst ? a : b;
        const ColliderRec& x = sphereFirst ? b : a;
        const float d =
            sphereBoxDistance(sphereFirst ? pa.getOrigin() : pb.getOrigin(), sphereRadius(*s.shape),
                              sphereFirst ? pb : pa, static_cast<const btBoxShape&>(*x.shape));
        const float keep =
            std::min(kStayDistance, breakingThreshold(dispatcher, manifoldShape(a), manifoldShape(b)));
        return d <= keep ? d : kInfinity;
    }
    return bulletDistance(a, pa, b, pb);
}

void PhysicsWorld::Impl::measureEntry(ColliderRec& r, const btTransform& pose, SensorEntry& e) {
    const btCollisionObject& so = *e.obj;
    float d = kInfinity;
    bool margins = false;  // the distance is exact and changes no faster than the mover moves
    const bool apart = partApart(r, pose, *so.getCollisionShape(), so.getWorldTransform());
    switch (apart ? Measure::None : e.measure) {
        case Measure::None:
            break;
        case Measure::SphereSphere:
            d = sphereSphereDistance(pose.getOrigin(), sphereRadius(*r.shape),
                                     so.getWorldTransform().getOrigin(),
                                     sphereRadius(*so.getCollisionShape()));
            margins = true;
            break;
        case Measure::SphereBox:
            if (r.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
                d = sphereBoxDistance(pose.getOrigin(), sphereRadius(*r.shape), so.getWorldTransform(),
                                      static_cast<const btBoxShape&>(*so.getCollisionShape()));
                margins = true;
            } else {
                d = sphereBoxDistance(so.getWorldTransform().getOrigin(),
                                      sphereRadius(*so.getCollisionShape()), pose,
                                      static_cast<const btBoxShape&>(*r.shape));
            }
            break;
        case Measure::Bullet:
        default:
            d = bulletDistance(r, pose, e.a == &r ? *e.b : *e.a, so.getWorldTransform());
            break;
    }
    // A part of a compound is measured only where its box meets the static's.
    margins = margins && (r.object || r.placedOwner->direct);
    const bool inside = e.inside ? d <= e.stay : d <= e.enter;
    if (inside != e.inside) {
        e.inside = inside;
        changes.push_back({e.key, e.a, e.b, inside});
    }
    if (!margins) return;
    const float margin = std::abs(d - (inside ? e.stay : e.enter)) - kSlack;
    e.recheck = r.cache.travel + std::max(margin, 0.0f);
}

void PhysicsWorld::Impl::sensorPass() {
    // Colliders that stopped being movers since the last pass, and were not placed as one again.
    for (ColliderRec* r : leftMovers)
        if (!r->mover) dropCache(*r);
    leftMovers.clear();
    if (movers.empty()) return;
    if (cachesStale)
        // The layers changed and pairs they now forbid are gone: gathered afresh from the pair list.
        for (ColliderRec* r : movers) {
            r->cache.entries.clear();
            r->cache.radius = -1;
        }
    cachesStale = false;
    sweep.clear();
    // In the last pass's sweep order, so the sort below has little left to do.
    for (ColliderRec* r : sweepOrderStale ? movers : sweepOrder) {
        const btTransform pose = moverPose(*r);
        const btVector3& centre = pose.getOrigin();
        btVector3 lo, hi;
        float radius = 0;
        // A sphere's box grown by the stay distance finds every partner it could keep a point with.
        if (r->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            radius = sphereRadius(*r->shape);
            const btVector3 reach(radius + kStayDistance, radius + kStayDistance, radius + kStayDistance);
            lo = centre - reach;
            hi = centre + reach;
        } else {
            r->shape->getAabb(pose, lo, hi);
            const btVector3 stay(kStayDistance, kStayDistance, kStayDistance);
            lo -= stay;
            hi += stay;
        }
        sweep.push_back({lo, hi, pose, r});
        SensorCache& c = r->cache;
        const bool gathered =
            c.radius != radius || !(c.lo.x() <= lo.x() && c.lo.y() <= lo.y() && c.lo.z() <= lo.z() &&
                                    hi.x() <= c.hi.x() && hi.y() <= c.hi.y() && hi.z() <= c.hi.z());
        if (gathered)
            gather(*r, lo, hi, radius);
        else
            c.travel += static_cast<double>((centre - c.last).length());
        c.last = centre;
        for (SensorEntry& e : c.entries)
            if (e.recheck <= c.travel) measureEntry(*r, pose, e);
    }
    // Movers against each other: a sweep along x over their boxes, measured every step. The boxes
    // move little from step to step, so an insertion sort from the last order is nearly a walk.
    if (sweepOrderStale) {
        std::sort(sweep.begin(), sweep.end(),
                  [](const SweepBox& a, const SweepBox& b) { return a.lo.x() < b.lo.x(); });
    } else {
        for (std::size_t i = 1, n = sweep.size(); i < n; ++i) {
            if (!(sweep[i].lo.x() < sweep[i - 1].lo.x())) continue;
            const SweepBox x = sweep[i];
            std::size_t j = i;
            for (; j > 0 && x.lo.x() < sweep[j - 1].lo.x(); --j) sweep[j] = sweep[j - 1];
            sweep[j] = x;
        }
    }
    sweepOrder.clear();
    spans.clear();
    for (const SweepBox& b : sweep) {
        sweepOrder.push_back(b.rec);
        spans.push_back({b.lo.x(), b.hi.x(), b.lo.z(), b.hi.z(), b.lo.y(), b.hi.y()});
    }
    sweepOrderStale = false;
    for (std::size_t i = 0, n = spans.size(); i < n; ++i) {
        const SweepSpan a = spans[i];
        for (std::size_t j = i + 1; j < n && spans[j].lox <= a.hix; ++j) {
            const SweepSpan& s = spans[j];
            // The boxes first, z before the rest: most neighbours along x are apart in z. The
            // loop's own test is one of the four along x.
            if (!(a.loz <= s.hiz && s.loz <= a.hiz && a.lox <= s.hix && a.loy <= s.hiy && s.loy <= a.hiy))
                continue;
            const SweepBox& b = sweep[j];
            ColliderRec& ra = *sweep[i].rec;
            ColliderRec& rb = *b.rec;
            if ((!ra.builtTrigger && !rb.builtTrigger) || ra.placedOwner == rb.placedOwner ||
                !layersMeet(ra.proxy, rb.proxy.layers, rb.proxy.touches))
                continue;
            const SweepBox& a = sweep[i];
            const float d = pairDistance(ra, a.pose, rb, b.pose);
            if (!(d < kInfinity)) continue;
            ColliderRec* lo = &ra;
            ColliderRec* hi = &rb;
            if (lo->serial > hi->serial) std::swap(lo, hi);
            RawPoint& rp = points.emplace_back();
            rp.a = lo;
            rp.b = hi;
            rp.distance = d;
            keys.push_back(
                {pairKey(lo->serial, hi->serial), static_cast<std::uint32_t>(points.size() - 1), 1});
        }
    }
}

// ---------------------------------------------------------------- statics coming and going

void PhysicsWorld::Impl::staticLeaving(ColliderRec& r) {
    const std::uint32_t slot = r.staticSlot;
    if (slot == StaticGrid::kNone) return;
    const StaticGrid::Hot h = statics.hot[slot];
    const btVector3 lo(h.lo[0], h.lo[1], h.lo[2]), hi(h.hi[0], h.hi[1], h.hi[2]);
    const btCollisionObject* o = statics.cold[slot].obj;
    statics.remove(r);
    // Which caches are visited in what order does not matter: each holds its own pairs.
    caches.query(lo, hi, [&](ColliderRec& m) {
        SensorCache& c = m.cache;
        if (c.radius < 0 || !boxesMeet(lo, hi, c.lo, c.hi)) return;
        for (std::size_t i = 0; i < c.entries.size(); ++i)
            if (c.entries[i].obj == o) {
                if (c.entries[i].inside) holds.push_back({c.entries[i].key, false});
                c.entries[i] = c.entries.back();
                c.entries.pop_back();
                break;
            }
    });
}

void PhysicsWorld::Impl::staticArrived(ColliderRec& r) {
    btVector3 lo, hi;
    staticBox(*r.object, lo, hi);
    statics.insert(r, *r.object, lo, hi);
    if (!quickTriggers) return;
    caches.query(lo, hi, [&](ColliderRec& m) {
        SensorCache& c = m.cache;
        if (c.radius < 0 || !boxesMeet(lo, hi, c.lo, c.hi) || !(m.builtTrigger || r.builtTrigger) ||
            !layersMeet(m.proxy, r.proxy.layers, r.proxy.touches))
            return;
        c.entries.push_back(entryFor(m, r.staticSlot, c.radius, manifoldBreaking(m), true));
        if (c.entries.back().inside) holds.push_back({c.entries.back().key, true});
    });
}

}  // namespace ls
