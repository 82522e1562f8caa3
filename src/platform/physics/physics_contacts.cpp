// Pairs and hooks: after a step, this step's manifold points are compared with the last step's
// pairs, the hook calls that follow are collected, and only then delivered. Nothing of the game runs
// inside Bullet.

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <optional>

#include "platform/physics/physics_internal.h"

namespace ls {

using namespace physics_detail;

namespace {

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

// Distances between shapes as Bullet's own pair algorithms measure them, so a trigger settled here
// begins and ends where Bullet's manifold would have it.
float sphereSphereDistance(const btCollisionObject& o0, const btSphereShape& s0, const btCollisionObject& o1,
                           const btSphereShape& s1) {
    return (o0.getWorldTransform().getOrigin() - o1.getWorldTransform().getOrigin()).length() -
           (s0.getRadius() + s1.getRadius());
}

// The box is its inner box rounded by its margin; a centre inside the inner box leaves through the
// nearest face.
float sphereBoxDistance(const btCollisionObject& sphereObj, const btSphereShape& sphere,
                        const btCollisionObject& boxObj, const btBoxShape& box) {
    const btVector3 rel = boxObj.getWorldTransform().invXform(sphereObj.getWorldTransform().getOrigin());
    const btVector3& h = box.getHalfExtentsWithoutMargin();
    const btVector3 closest(std::clamp(rel.x(), -h.x(), h.x()), std::clamp(rel.y(), -h.y(), h.y()),
                            std::clamp(rel.z(), -h.z(), h.z()));
    const float reach = sphere.getRadius() + box.getMargin();
    const float d2 = (rel - closest).length2();
    if (d2 > SIMD_EPSILON) return std::sqrt(d2) - reach;
    float face = h.x() - std::abs(rel.x());
    face = std::min(face, h.y() - std::abs(rel.y()));
    face = std::min(face, h.z() - std::abs(rel.z()));
    return -face - reach;
}

// A trigger's distance is only ever compared with kBeginDistance and kStayDistance. A sphere whose
// centre is far from the box's, against the box's bounding radius, gives a bound past both; one
// deep enough gives a bound (the distance to the box's centre) below both. Only pairs near the
// surface need the exact distance. The slack covers float error for coordinates up to about 10 km.
float sphereBoxDistanceOrBound(const btCollisionObject& sphereObj, const btSphereShape& sphere,
                               const btCollisionObject& boxObj, const btBoxShape& box) {
    constexpr float kSlack = 0.01f;
    const float d2 =
        (sphereObj.getWorldTransform().getOrigin() - boxObj.getWorldTransform().getOrigin()).length2();
    const float reach = sphere.getRadius() + box.getMargin();
    const float inside = reach + kBeginDistance - kSlack;
    if (inside > 0 && d2 < inside * inside) return std::sqrt(d2) - reach;
    const float outside = reach + box.getHalfExtentsWithoutMargin().length() + kStayDistance + kSlack;
    if (d2 > outside * outside) return kStayDistance + kSlack;
    return sphereBoxDistance(sphereObj, sphere, boxObj, box);
}

// How far apart Bullet keeps a point of the pair's manifold.
float breakingThreshold(const btCollisionDispatcher& d, const btCollisionShape& s0, const btCollisionShape& s1) {
    if (!(d.getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD))
        return gContactBreakingThreshold;
    return std::min(s0.getContactBreakingThreshold(gContactBreakingThreshold),
                    s1.getContactBreakingThreshold(gContactBreakingThreshold));
}

}  // namespace

void PhysicsWorld::Impl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                                      const btDispatcherInfo& info) {
    Impl& w = *static_cast<Dispatcher&>(d).world;
    if (w.quickTriggers) {
        auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        if ((!o0->hasContactResponse() || !o1->hasContactResponse()) && w.settleTriggerPair(pair)) return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

// Triggers have enter and exit hooks only, so all a trigger pair needs is its distance this step.
// Both sides asleep, Bullet would skip the pair and keep its old points; measuring again gives the
// same answer, as nothing has moved.
bool PhysicsWorld::Impl::settleTriggerPair(btBroadphasePair& pair) {
    auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!measureTriggerPair(o0, o1)) return false;
    if (pair.m_algorithm) {
        // Made before this pair could be settled here; its manifold would only go stale.
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
    }
    return true;
}

bool PhysicsWorld::Impl::measureTriggerPair(const btCollisionObject* o0, const btCollisionObject* o1) {
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    const int t0 = s0->getShapeType(), t1 = s1->getShapeType();
    float d;
    bool roundBox = false;  // Bullet's sphere pair keeps a point only while the two touch
    if (t0 == SPHERE_SHAPE_PROXYTYPE && t1 == SPHERE_SHAPE_PROXYTYPE) {
        d = sphereSphereDistance(*o0, static_cast<const btSphereShape&>(*s0), *o1,
                                 static_cast<const btSphereShape&>(*s1));
    } else if (t0 == SPHERE_SHAPE_PROXYTYPE && t1 == BOX_SHAPE_PROXYTYPE) {
        d = sphereBoxDistanceOrBound(*o0, static_cast<const btSphereShape&>(*s0), *o1,
                                     static_cast<const btBoxShape&>(*s1));
        roundBox = true;
    } else if (t0 == BOX_SHAPE_PROXYTYPE && t1 == SPHERE_SHAPE_PROXYTYPE) {
        d = sphereBoxDistanceOrBound(*o1, static_cast<const btSphereShape&>(*s1), *o0,
                                     static_cast<const btBoxShape&>(*s0));
        roundBox = true;
    } else {
        return false;
    }
    // A gap no rule looks at, or one Bullet would keep no point for. Most pairs end here, before
    // their colliders are looked up.
    if (d > 0 && (!roundBox || d > kStayDistance || d > breakingThreshold(dispatcher, *s0, *s1))) return true;
    ColliderRec* a = resolve(o0, -1);
    ColliderRec* b = resolve(o1, -1);
    if (!a || !b || a == b) return true;  // Bullet's points for it would be dropped the same way
    if (a->serial > b->serial) std::swap(a, b);
    RawPoint& rp = points.emplace_back();
    rp.a = a;
    rp.b = b;
    rp.distance = d;
    keys.push_back({pairKey(a->serial, b->serial), static_cast<std::uint32_t>(points.size() - 1), 1});
    return true;
}

void physics_detail::DynamicsWorld::performDiscreteCollisionDetection() {
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    impl->settleRoaming();
}

namespace {

// The broadphase's pair filter for a roaming sphere and another object: layers both ways, never
// two parts of one body. Bullet's group test always passes for a part of a body.
bool roamPartners(const ProxyInfo& roamer, const ProxyInfo& other) {
    return (roamer.layers & other.touches) && (other.layers & roamer.touches) && roamer.body != other.body;
}

bool boxesMeet(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1, const btVector3& hi1) {
    return lo0.x() <= hi1.x() && lo1.x() <= hi0.x() && lo0.y() <= hi1.y() && lo1.y() <= hi0.y() &&
           lo0.z() <= hi1.z() && lo1.z() <= hi0.z();
}

}  // namespace

// Bullet pairs two objects while their padded boxes meet and keeps a point only within its
// breaking distance, which never exceeds the stay distance; a sphere's box grown by that finds
// every partner Bullet's pairs would have given a point. Bullet's dispatcher would also ask whether
// the two may collide: a roaming sphere never sleeps and the world links no objects by
// constraints, so it always may.
void PhysicsWorld::Impl::settleRoaming() {
    if (roaming.empty()) return;
    if (roamCachesStale)
        for (ColliderRec* r : roaming) r->roamCache.radius = -1;
    roamCachesStale = false;
    roamBoxes.clear();
    for (ColliderRec* r : roaming) {
        const btCollisionObject& o = *r->object;
        const btVector3& centre = o.getWorldTransform().getOrigin();
        const float radius = static_cast<const btSphereShape*>(o.getCollisionShape())->getRadius();
        const btVector3 reach(radius + kStayDistance, radius + kStayDistance, radius + kStayDistance);
        const btVector3 lo = centre - reach, hi = centre + reach;
        roamBoxes.push_back({lo, hi, r, r->object.get()});
        RoamCache& c = r->roamCache;
        if (c.radius != radius || !(c.lo.x() <= lo.x() && c.lo.y() <= lo.y() && c.lo.z() <= lo.z() &&
                                    hi.x() <= c.hi.x() && hi.y() <= c.hi.y() && hi.z() <= c.hi.z()))
            gatherStatics(*r, lo, hi, radius);
        for (const RoamStatic& st : c.statics) {
            const float d2 = (centre - st.centre).length2();
            if (d2 > st.out2) continue;
            if (d2 < st.in2) {
                RawPoint& rp = points.emplace_back();
                rp.a = st.a;
                rp.b = st.b;
                rp.distance = std::sqrt(d2) - st.reach;
                keys.push_back({st.key, static_cast<std::uint32_t>(points.size() - 1), 1});
            } else if (st.other) {
                collideRoaming(o, *st.obj);
            } else {
                measureTriggerPair(&o, st.obj);
            }
        }
    }
    // Against each other and against what moves: a sweep along x over this step's boxes.
    for (auto& b : bodies) {
        if (const btBroadphaseProxy* h = b->body->getBroadphaseHandle())
            roamBoxes.push_back({h->m_aabbMin, h->m_aabbMax, nullptr, b->body.get()});
        for (ColliderRec* f : b->followers)
            if (const btBroadphaseProxy* h = f->roaming ? nullptr : f->object->getBroadphaseHandle())
                roamBoxes.push_back({h->m_aabbMin, h->m_aabbMax, nullptr, f->object.get()});
    }
    std::sort(roamBoxes.begin(), roamBoxes.end(),
              [](const RoamBox& a, const RoamBox& b) { return a.lo.x() < b.lo.x(); });
    for (std::size_t i = 0, n = roamBoxes.size(); i < n; ++i) {
        const RoamBox& a = roamBoxes[i];
        for (std::size_t j = i + 1; j < n && roamBoxes[j].lo.x() <= a.hi.x(); ++j) {
            const RoamBox& b = roamBoxes[j];
            if ((!a.rec && !b.rec) || !boxesMeet(a.lo, a.hi, b.lo, b.hi)) continue;
            const RoamBox& roamer = a.rec ? a : b;
            const RoamBox& other = a.rec ? b : a;
            auto* info = static_cast<const ProxyInfo*>(other.obj->getUserPointer());
            if (!info || !roamPartners(roamer.rec->proxy, *info)) continue;
            if (!measureTriggerPair(roamer.obj, other.obj)) collideRoaming(*roamer.obj, *other.obj);
        }
    }
}

void StaticGrid::insert(ColliderRec& r, const btCollisionObject& obj, const btBroadphaseProxy& h) {
    if (r.staticSlot != kNone) remove(r);
    std::uint32_t slot;
    if (free_.empty()) {
        slot = static_cast<std::uint32_t>(hot.size());
        hot.emplace_back();
        cold.emplace_back();
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    r.staticSlot = slot;
    Hot& ho = hot[slot];
    for (int i = 0; i < 3; ++i) {
        ho.lo[i] = h.m_aabbMin[i];
        ho.hi[i] = h.m_aabbMax[i];
    }
    ho.layers = r.proxy.layers;
    ho.touches = r.proxy.touches;
    Cold& co = cold[slot];
    co.obj = &obj;
    co.rec = &r;
    const btCollisionShape* shape = obj.getCollisionShape();
    co.shape = shape->getShapeType();
    co.size = 0;
    if (co.shape == BOX_SHAPE_PROXYTYPE) {
        const auto& box = static_cast<const btBoxShape&>(*shape);
        co.centre = obj.getWorldTransform().getOrigin();
        co.size = box.getMargin();
        co.extent = box.getHalfExtentsWithoutMargin().length();
    } else if (co.shape == SPHERE_SHAPE_PROXYTYPE) {
        co.centre = obj.getWorldTransform().getOrigin();
        co.size = static_cast<const btSphereShape&>(*shape).getRadius();
        co.extent = 0;
    } else {
        co.centre = (h.m_aabbMin + h.m_aabbMax) * 0.5f;
        co.extent = (h.m_aabbMax - co.centre).length();
    }
    const int x0 = cellOf(ho.lo[0]), x1 = cellOf(ho.hi[0]), z0 = cellOf(ho.lo[2]), z1 = cellOf(ho.hi[2]);
    co.big = (x1 - x0 + 1) * (z1 - z0 + 1) > kBigCells;
    if (co.big) {
        big_.push_back(slot);
        return;
    }
    if (cells_.empty()) cells_.resize(std::size_t{kCells} * kCells);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) cells_[static_cast<std::size_t>(z * kCells + x)].push_back(slot);
}

void StaticGrid::remove(ColliderRec& r) {
    const std::uint32_t slot = r.staticSlot;
    if (slot == kNone) return;
    r.staticSlot = kNone;
    free_.push_back(slot);
    auto drop = [slot](std::vector<std::uint32_t>& v) {
        auto it = std::find(v.begin(), v.end(), slot);
        *it = v.back();
        v.pop_back();
    };
    if (cold[slot].big) {
        drop(big_);
        return;
    }
    const Hot& ho = hot[slot];
    const int x0 = cellOf(ho.lo[0]), x1 = cellOf(ho.hi[0]), z0 = cellOf(ho.lo[2]), z1 = cellOf(ho.hi[2]);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) drop(cells_[static_cast<std::size_t>(z * kCells + x)]);
}

void StaticGrid::setLayers(const ColliderRec& r, std::uint32_t layers, std::uint32_t touches) {
    if (r.staticSlot == kNone) return;
    hot[r.staticSlot].layers = layers;
    hot[r.staticSlot].touches = touches;
}

void PhysicsWorld::Impl::gatherStatics(ColliderRec& r, const btVector3& lo, const btVector3& hi,
                                       float radius) {
    RoamCache& c = r.roamCache;
    // Room for the sphere to move a while before it gathers again; measured on the crowded arena.
    const float pad = 0.5f + 0.1f * radius;
    c.lo = lo - btVector3(pad, pad, pad);
    c.hi = hi + btVector3(pad, pad, pad);
    c.radius = radius;
    c.statics.clear();
    const float qlo[3] = {c.lo.x(), c.lo.y(), c.lo.z()}, qhi[3] = {c.hi.x(), c.hi.y(), c.hi.z()};
    const std::uint32_t layers = r.proxy.layers, touches = r.proxy.touches;
    // A static has no body, so the broadphase's filter comes down to the layers.
    statics.query(c.lo, c.hi, [&](std::uint32_t s) {
        const StaticGrid::Hot& h = statics.hot[s];
        if (!(h.lo[0] <= qhi[0] && qlo[0] <= h.hi[0] && h.lo[1] <= qhi[1] && qlo[1] <= h.hi[1] &&
              h.lo[2] <= qhi[2] && qlo[2] <= h.hi[2]))
            return;
        if (!(layers & h.touches) || !(h.layers & touches)) return;
        c.statics.push_back(roamStatic(r, s, radius));
    });
}

RoamStatic PhysicsWorld::Impl::roamStatic(ColliderRec& r, std::uint32_t slot, float radius) const {
    constexpr float kSlack = 0.01f;  // as sphereBoxDistanceOrBound's
    const StaticGrid::Cold& co = statics.cold[slot];
    RoamStatic st;
    st.obj = co.obj;
    st.other = false;
    st.in2 = -1;
    st.centre = co.centre;
    if (co.shape == BOX_SHAPE_PROXYTYPE) {
        st.reach = radius + co.size;
        const float in = st.reach + kBeginDistance - kSlack;
        if (in > 0) st.in2 = in * in;
        const float out = st.reach + co.extent + kStayDistance + kSlack;
        st.out2 = out * out;
    } else if (co.shape == SPHERE_SHAPE_PROXYTYPE) {
        st.reach = radius + co.size;
        const float in = st.reach - kSlack;
        if (in > 0) st.in2 = in * in;
        const float out = st.reach + kSlack;
        st.out2 = out * out;
    } else {
        st.other = true;
        st.reach = 0;
        const float out = radius + co.extent + kStayDistance + kSlack;
        st.out2 = out * out;
    }
    ColliderRec* a = &r;
    ColliderRec* b = co.rec;
    if (a->serial > b->serial) std::swap(a, b);
    st.a = a;
    st.b = b;
    st.key = pairKey(a->serial, b->serial);
    return st;
}

void PhysicsWorld::Impl::staticLeaving(const btCollisionObject& o) {
    auto* info = static_cast<const ProxyInfo*>(o.getUserPointer());
    if (info && info->collider) statics.remove(*info->collider);
    const btBroadphaseProxy* h = o.getBroadphaseHandle();
    if (!h) return;
    for (ColliderRec* r : roaming) {
        RoamCache& c = r->roamCache;
        if (c.radius < 0 || !boxesMeet(h->m_aabbMin, h->m_aabbMax, c.lo, c.hi)) continue;
        for (std::size_t i = 0; i < c.statics.size(); ++i)
            if (c.statics[i].obj == &o) {
                c.statics[i] = c.statics.back();
                c.statics.pop_back();
                break;
            }
    }
}

void PhysicsWorld::Impl::staticArrived(const btCollisionObject& o) {
    const btBroadphaseProxy* h = o.getBroadphaseHandle();
    auto* info = static_cast<const ProxyInfo*>(o.getUserPointer());
    if (!h || !info || !info->collider || info->body) return;
    ColliderRec& rec = *info->collider;
    statics.insert(rec, o, *h);
    for (ColliderRec* r : roaming) {
        RoamCache& c = r->roamCache;
        if (c.radius < 0 || !boxesMeet(h->m_aabbMin, h->m_aabbMax, c.lo, c.hi) ||
            !roamPartners(r->proxy, *info))
            continue;
        c.statics.push_back(roamStatic(*r, rec.staticSlot, c.radius));
    }
}

void PhysicsWorld::Impl::collideRoaming(const btCollisionObject& roamer, const btCollisionObject& other) {
    const btCollisionObjectWrapper w0(nullptr, roamer.getCollisionShape(), &roamer,
                                      roamer.getWorldTransform(), -1, -1);
    const btCollisionObjectWrapper w1(nullptr, other.getCollisionShape(), &other, other.getWorldTransform(),
                                      -1, -1);
    btCollisionAlgorithm* algorithm =
        dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!algorithm) return;
    roamAlgorithms.push_back(algorithm);
    btManifoldResult result(&w0, &w1);
    algorithm->processCollision(&w0, &w1, world.getDispatchInfo(), &result);
}

void PhysicsWorld::Impl::freeRoamAlgorithms() {
    for (btCollisionAlgorithm* a : roamAlgorithms) {
        a->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(a);
    }
    roamAlgorithms.clear();
}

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
    sortKeys();
}

// Keys are listed in point order, so a stable sort by pair alone orders them by (pair, first): a
// radix sort over the serials' few significant bits, with digits small enough that clearing and
// summing the counts stays cheap next to a match's few hundred keys.
void PhysicsWorld::Impl::sortKeys() {
    const std::size_t n = keys.size();
    if (n < 2) return;
    std::uint64_t loBits = 0, hiBits = 0;
    for (const PointKey& k : keys) {
        loBits |= k.pair >> 32;
        hiBits |= k.pair & 0xffffffffu;
    }
    const int hiWidth = std::bit_width(hiBits);
    const int width = hiWidth + std::bit_width(loBits);
    // The pair squeezed to its significant bits, in place, and spread out again at the end.
    for (PointKey& k : keys) k.pair = (k.pair >> 32) << hiWidth | (k.pair & 0xffffffffu);
    const int digit = n < 2048 ? 8 : 11;
    const std::uint64_t mask = (std::uint64_t{1} << digit) - 1;
    sortScratch.resize(n);
    std::array<std::uint32_t, std::size_t{1} << 11> count;
    for (int shift = 0; shift < width; shift += digit) {
        std::fill_n(count.begin(), mask + 1, 0u);
        for (const PointKey& k : keys) ++count[(k.pair >> shift) & mask];
        if (count[keys.front().pair >> shift & mask] == n) continue;  // one digit for all
        std::uint32_t at = 0;
        for (std::size_t d = 0; d <= mask; ++d) {
            const std::uint32_t here = count[d];
            count[d] = at;
            at += here;
        }
        for (const PointKey& k : keys) sortScratch[count[(k.pair >> shift) & mask]++] = k;
        keys.swap(sortScratch);
    }
    const std::uint64_t hiMask = (std::uint64_t{1} << hiWidth) - 1;
    for (PointKey& k : keys) k.pair = (k.pair >> hiWidth) << 32 | (k.pair & hiMask);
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
    for (;;) {
        if (dropped)
            while (j < pairs.size() && dropped->gone(pairs[j])) ++j;
        if (i >= keys.size() && j >= pairs.size()) break;
        const bool haveGroup = i < keys.size();
        const bool haveState = j < pairs.size();
        const PairState* s = haveState ? &pairs[j] : nullptr;
        if (haveGroup && haveState && pairKey(s->lo, s->hi) < keys[i].pair) {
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
        float minDist = points[keys[i].first].distance;
        while (end < keys.size() && keys[end].pair == keys[i].pair) {
            for (std::uint32_t k = keys[end].first, e = k + keys[end].count; k < e; ++k)
                minDist = std::min(minDist, points[k].distance);
            ++end;
        }
        ColliderRec& a = *points[keys[i].first].a;
        ColliderRec& b = *points[keys[i].first].b;
        const bool trigger = a.builtTrigger || b.builtTrigger;
        const bool existed = s && pairKey(s->lo, s->hi) == keys[i].pair;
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
                        for (std::size_t g = i; g < end; ++g)
                            for (std::uint32_t k = keys[g].first, ke = k + keys[g].count; k < ke; ++k) {
                                const RawPoint& p = points[k];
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
    droppedSerials.clear();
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
