#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace ls {

using namespace physics_detail;

namespace {

// A pair begins when its closest points are this near (metres; negative is overlap) and lasts while
// Bullet keeps any point for it. Bullet holds points until they are about 0.02 apart, so beginning
// nearer than that keeps a resting contact from flickering.
constexpr float kBeginDistance = 0.005f;
constexpr float kStayDistance = 0.05f;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// A hash of the transforms from `t` up to (not including) `stop`: it changes whenever any of them is
// moved, rotated, scaled or re-parented. `found` says whether `stop` was met (always true for null).
std::uint64_t chainHash(const Transform* t, const Transform* stop, bool& found) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (; t && t != stop; t = t->parent()) {
        h = mix(h, t->version());
        h = mix(h, reinterpret_cast<std::uintptr_t>(t));
    }
    found = (t == stop);
    return h;
}

std::uint64_t fullChain(const Transform& t) {
    bool found;
    return chainHash(&t, nullptr, found);
}

btTransform pose(Vec3 p, Quat q) {
    return btTransform(toBt(q), toBt(p));
}

btTransform colliderWorldPose(const Collider& c) {
    const Transform& t = c.transform();
    return pose(t.transformPoint(c.center()), t.rotation());
}

btTransform objectPose(const Transform& t) {
    return pose(t.position(), t.rotation());
}

// Never quite zero: Bullet divides by the old scale when it rescales a shape.
Vec3 absScale(const Transform& t) {
    return glm::max(glm::abs(t.lossyScale()), Vec3(1e-4f));
}

float maxOf(Vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
}

// Bullet's damping is a fraction lost per second; ours shrinks velocity by 1/(1 + drag * dt) per step.
float bulletDamping(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

std::unique_ptr<btCollisionShape> makeShape(const Collider& c, float radius, float height, int axis,
                                            Vec3 dims) {
    switch (c.shape()) {
        case ColliderShape::Box:
            return std::make_unique<btBoxShape>(toBt(glm::abs(dims) * 0.5f));
        case ColliderShape::Sphere:
            return std::make_unique<btSphereShape>(std::max(radius, 0.0f));
        case ColliderShape::Capsule: {
            const float r = std::max(radius, 0.0f);
            const float cyl = std::max(height - 2 * r, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
    }
    return nullptr;
}

// A hook call collected during the step and made once Bullet is done.
enum class EventKind { TriggerExit, TriggerEnter, CollisionEnter };

struct Event {
    EventKind kind;
    std::uint64_t lo, hi;
    Ref<Collider> a, b;
    std::uint64_t epochA, epochB;
    std::vector<ContactPoint> contacts;  // as seen from a
    Vec3 velocityA{0}, velocityB{0};
};

}  // namespace

// ---------------------------------------------------------------- Impl

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    // Bullet's default sends sphere-box pairs through GJK and EPA; every magnet on the ground and
    // every sensor over a metal box is such a pair, and the closed-form test costs a fraction.
    btSphereBoxCollisionAlgorithm::CreateFunc sphereBox, boxSphere;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<std::unique_ptr<ColliderRec>> colliders;  // registration order
    std::vector<std::unique_ptr<BodyRec>> bodies;         // registration order
    std::unordered_map<const GameObject*, BodyRec*> bodyByObject;
    std::uint64_t nextSerial = 1;
    std::uint64_t nextEpoch = 1;
    bool ownersDirty = false;
    bool scanStale = true;             // a collider joined since the last scan
    std::uint64_t scannedChanges = 0;  // Transform::changeCount() as of the last scan, bar our own writes
    Vec3 gravity{0, PhysicsWorld::kDefaultGravity, 0};

    std::vector<Scan> scan;           // one per collider, registration order
    std::vector<ColliderRec*> dirty;  // colliders to bring up to date before the next step
    std::vector<PairState> pairs;     // sorted by (lo, hi)
    // Per-step scratch, kept for its capacity.
    std::vector<RawPoint> points;  // in Bullet's order
    std::vector<PointKey> keys;    // sorted by (lo, hi, index)
    std::vector<PairState> nextPairs;
    std::vector<Event> exits, enters;

    Impl() {
        boxSphere.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        world.setForceUpdateAllAabbs(false);
        world.setGravity(toBt(gravity));
    }

    ~Impl() {
        for (auto& r : colliders) {
            if (r->object) world.removeCollisionObject(r->object.get());
            r->c->rec_ = nullptr;
            r->c->world_ = nullptr;
        }
        for (auto& b : bodies) {
            world.removeRigidBody(b->body.get());
            b->rb->rec_ = nullptr;
            b->rb->world_ = nullptr;
        }
    }

    // --- structure

    void touch(ColliderRec& r) {
        if (r.queued) return;
        r.queued = true;
        dirty.push_back(&r);
    }

    BodyRec* findOwner(const Collider& c) const {
        if (bodyByObject.empty()) return nullptr;
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            auto it = bodyByObject.find(t->gameObject());
            if (it != bodyByObject.end()) return it->second;
        }
        return nullptr;
    }

    // Takes the collider out of Bullet wherever it is (its own object, or its body's compound).
    void unplace(ColliderRec& r) {
        if (r.object) {
            world.removeCollisionObject(r.object.get());
            r.object.reset();
        }
        if (BodyRec* b = r.placedOwner) {
            if (r.inCompound) {
                std::erase(b->solids, &r);
                rebuildCompound(*b);
            } else {
                std::erase(b->followers, &r);
            }
        }
        r.inCompound = false;
        r.placedOwner = nullptr;
        r.placeDirty = true;
    }

    void place(ColliderRec& r) {
        unplace(r);
        if (r.shapeDirty || !r.shape) {
            const Collider& c = *r.c;
            r.shape = makeShape(c, c.radius_, c.height_, c.axis_, c.dims_);
            r.shape->setUserPointer(&r);
            r.appliedScale = Vec3(0);
            r.shapeDirty = false;
        }
        r.builtTrigger = r.c->isTrigger();
        r.placedOwner = r.owner;
        r.proxy.collider = &r;
        r.proxy.body = r.owner;
        r.placeDirty = false;
        r.poseDirty = true;
        if (r.owner && !r.builtTrigger) {
            auto& s = r.owner->solids;
            s.insert(std::upper_bound(
                         s.begin(), s.end(), &r,
                         [](const ColliderRec* a, const ColliderRec* b) { return a->serial < b->serial; }),
                     &r);
            r.inCompound = true;
            r.owner->compoundDirty = true;
            return;
        }
        applyScale(r);
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(r.shape.get());
        obj->setUserPointer(&r.proxy);
        int flags = r.builtTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
        if (r.owner) {
            // Moves with its body every step, so it never sleeps.
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            obj->forceActivationState(DISABLE_DEACTIVATION);
            r.owner->followers.push_back(&r);
        } else {
            // Static until the game moves it; sleeping keeps Bullet from refreshing its box every step.
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            obj->forceActivationState(ISLAND_SLEEPING);
        }
        obj->setCollisionFlags(flags);
        obj->setWorldTransform(r.owner ? r.owner->body->getWorldTransform() * r.local : r.local);
        if (r.owner)
            world.addCollisionObject(obj.get(), kBodyGroup, kBodyMask);
        else
            world.addCollisionObject(obj.get(), kStaticGroup, kStaticMask);
        r.object = std::move(obj);
    }

    // Brings the shape to the object's world scale; true if it changed.
    bool applyScale(ColliderRec& r) {
        const Vec3 s = absScale(r.c->transform());
        if (s == r.appliedScale) return false;
        r.appliedScale = s;
        const Collider& c = *r.c;
        switch (c.shape()) {
            case ColliderShape::Box: {
                auto* box = static_cast<btBoxShape*>(r.shape.get());
                box->setLocalScaling(toBt(s));
                const Vec3 half = glm::abs(c.dims_) * 0.5f * s;
                box->setMargin(std::min(0.04f, 0.5f * std::min(half.x, std::min(half.y, half.z))));
                break;
            }
            case ColliderShape::Sphere:
                static_cast<btSphereShape*>(r.shape.get())
                    ->setUnscaledRadius(std::max(c.radius_, 0.0f) * maxOf(s));
                break;
            case ColliderShape::Capsule: {
                const int axis = c.axis_;
                const float side = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
                Vec3 scaling(side);
                scaling[axis] = s[axis];
                r.shape->setLocalScaling(toBt(scaling));
                break;
            }
        }
        return true;
    }

    // Bullet skips pairs where both sides sleep, and a static collider always does; so a body asleep
    // where the game has just put a static collider is woken to notice it.
    void wakeBodiesAround(const btCollisionObject& moved) {
        const btBroadphaseProxy* p = moved.getBroadphaseHandle();
        if (!p) return;
        for (auto& b : bodies) {
            btRigidBody& body = *b->body;
            const btBroadphaseProxy* q = body.getBroadphaseHandle();
            if (!q || body.isActive()) continue;
            if (TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, q->m_aabbMin, q->m_aabbMax))
                body.activate(true);
        }
    }

    void rebuildCompound(BodyRec& b) {
        btCompoundShape& cs = *b.compound;
        while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
        for (ColliderRec* r : b.solids) cs.addChildShape(r->local, r->shape.get());
        cs.recalculateLocalAabb();
        b.compoundDirty = false;
        b.settingsDirty = true;
        if (b.body->getBroadphaseHandle()) world.updateSingleAabb(b.body.get());
    }

    void applySettings(BodyRec& b, float dt) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        const bool kinematic = rb.kinematic_;
        const bool readd = kinematic != b.builtKinematic || !body.getBroadphaseHandle();
        if (readd && body.getBroadphaseHandle()) world.removeRigidBody(&body);
        if (kinematic) {
            body.setMassProps(0, btVector3(0, 0, 0));
            // setMassProps(0) marks the body static; a kinematic one must stay out of that set or Bullet
            // never works out its velocity from its moves.
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            body.forceActivationState(DISABLE_DEACTIVATION);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            const float mass = rb.mass_;
            btVector3 inertia(0, 0, 0);
            if (b.solids.size() == 1)
                b.solids.front()->shape->calculateLocalInertia(mass, inertia);
            else if (!b.solids.empty())
                b.compound->calculateLocalInertia(mass, inertia);
            for (int i = 0; i < 3; ++i)
                if (!(inertia[i] > 1e-9f)) inertia[i] = 0.1f * mass;  // no solid shape: a small ball's
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(mass, inertia);
            if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        body.setDamping(bulletDamping(rb.drag_, dt), bulletDamping(rb.angularDrag_, dt));
        const std::uint32_t k = rb.constraints_;
        body.setLinearFactor(btVector3(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1,
                                       k & kFreezePositionZ ? 0 : 1));
        body.setAngularFactor(btVector3(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1,
                                        k & kFreezeRotationZ ? 0 : 1));
        if (rb.useGravity_)
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        else
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (readd) world.addRigidBody(&body, kBodyGroup, kBodyMask);
        body.setGravity(rb.useGravity_ && !kinematic ? toBt(gravity) : btVector3(0, 0, 0));
        body.updateInertiaTensor();
        b.builtKinematic = kinematic;
        b.settingsDirty = false;
    }

    void teleport(BodyRec& b) {
        btRigidBody& body = *b.body;
        const btTransform t = objectPose(b.rb->transform());
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        if (body.isKinematicObject()) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        body.setInterpolationLinearVelocity(body.getLinearVelocity());
        body.setInterpolationAngularVelocity(body.getAngularVelocity());
        world.updateSingleAabb(&body);
        body.activate(true);
    }

    // Brings Bullet up to date with what the game did since the last step. `stepping` also hands
    // over forces and moves, which belong to the step about to run.
    void prepare(float dt, bool stepping) {
        // Bodies first: a body moved or scaled by the game is teleported and its colliders refreshed.
        for (auto& bp : bodies) {
            BodyRec& b = *bp;
            const std::uint64_t h = fullChain(b.rb->transform());
            if (h == b.chain) continue;
            b.chain = h;
            teleport(b);
            const Vec3 s = b.rb->transform().lossyScale();
            if (s != b.scale) {
                b.scale = s;
                for (auto* list : {&b.solids, &b.followers})
                    for (ColliderRec* r : *list) {
                        r->poseDirty = true;
                        touch(*r);
                    }
            }
        }
        // Colliders: moved, re-parented, or given another body. Skipped whole while no transform has
        // changed; otherwise the common case (this one unchanged) touches only the packed entry and its
        // transforms.
        const bool rescan = scanStale || ownersDirty || Transform::changeCount() != scannedChanges;
        for (std::size_t i = 0, n = rescan ? scan.size() : 0; i < n; ++i) {
            // The transforms are scattered over the heap; ask for them well before they are read.
            if (i + 16 < n) __builtin_prefetch(scan[i + 16].t);
            Scan& s = scan[i];
            bool found;
            const std::uint64_t h = chainHash(s.t, s.stop, found);
            if (h == s.chain && found && !ownersDirty) continue;
            ColliderRec& r = *s.rec;
            if (h != s.chain) {
                s.chain = h;
                r.poseDirty = true;
                touch(r);
            }
            BodyRec* o = findOwner(*r.c);
            if (o != r.owner) {
                r.owner = o;
                r.placeDirty = true;
                touch(r);
            }
            const Transform* stop = r.owner ? &r.owner->rb->transform() : nullptr;
            if (stop != s.stop) {
                s.stop = stop;
                s.chain = chainHash(s.t, s.stop, found);
                r.poseDirty = true;
                touch(r);
            }
        }
        ownersDirty = false;
        scanStale = false;
        scannedChanges = Transform::changeCount();
        for (ColliderRec* r : dirty)
            if (r->placeDirty || r->shapeDirty) place(*r);
        // Poses of colliders within their body, or in the world.
        for (ColliderRec* rp : dirty) {
            ColliderRec& r = *rp;
            r.queued = false;
            if (!r.poseDirty) continue;
            r.poseDirty = false;
            const bool rescaled = applyScale(r);
            const btTransform worldPose = colliderWorldPose(*r.c);
            if (r.owner) {
                r.local = objectPose(r.owner->rb->transform()).inverse() * worldPose;
                if (r.inCompound) r.owner->compoundDirty = true;
            } else {
                r.local = worldPose;
                r.object->setWorldTransform(worldPose);
                world.updateSingleAabb(r.object.get());
                wakeBodiesAround(*r.object);
            }
            if (rescaled && r.object && r.object->getBroadphaseHandle())
                world.updateSingleAabb(r.object.get());
        }
        dirty.clear();
        for (auto& bp : bodies) {
            BodyRec& b = *bp;
            Rigidbody& rb = *b.rb;
            btRigidBody& body = *b.body;
            if (b.compoundDirty) rebuildCompound(b);
            if (b.settingsDirty) applySettings(b, dt);
            if (stepping) {
                if (rb.hasMovePosition_ || rb.hasMoveRotation_) {
                    btTransform t = body.getWorldTransform();
                    if (rb.hasMovePosition_) t.setOrigin(toBt(rb.movePosition_));
                    if (rb.hasMoveRotation_) t.setRotation(toBt(rb.moveRotation_));
                    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
                    body.setWorldTransform(t);
                    // A kinematic body keeps its old interpolation pose, so Bullet gives it the velocity
                    // of the move; a dynamic one is placed.
                    if (!body.isKinematicObject()) body.setInterpolationWorldTransform(t);
                    world.updateSingleAabb(&body);
                    body.activate(true);
                    b.kinematicMoved = true;
                }
                if (!body.isKinematicObject() && (rb.force_ != Vec3(0) || rb.torque_ != Vec3(0))) {
                    body.applyCentralForce(toBt(rb.force_));
                    body.applyTorque(toBt(rb.torque_));
                    body.activate(true);
                }
                rb.force_ = rb.torque_ = Vec3(0);
            }
            for (ColliderRec* f : b.followers)
                f->object->setWorldTransform(body.getWorldTransform() * f->local);
            b.stepVelocity = body.getLinearVelocity();
        }
    }

    // Dynamic poses (and kinematic moves) back into the transforms.
    void writeBack() {
        // A scanned chain stops below the nearest body, so moving bodies cannot change what the scan
        // would find: if nothing else moved since it ran, the next one may still be skipped.
        const bool scanClean = Transform::changeCount() == scannedChanges;
        for (auto& bp : bodies) {
            BodyRec& b = *bp;
            btRigidBody& body = *b.body;
            const bool dynamic = !body.isKinematicObject();
            if (!dynamic) b.stepVelocity = body.getLinearVelocity();
            if (!(dynamic && body.isActive()) && !b.kinematicMoved) continue;
            b.kinematicMoved = false;
            const btTransform& t = body.getWorldTransform();
            Transform& tr = b.rb->transform();
            tr.setPositionAndRotation(toVec(t.getOrigin()), toQuat(t.getRotation()));
            b.chain = fullChain(tr);
        }
        if (scanClean) scannedChanges = Transform::changeCount();
    }

    ColliderRec* resolve(const btCollisionObject* obj, int index) const {
        auto* p = static_cast<const ProxyInfo*>(obj->getUserPointer());
        if (!p) return nullptr;
        if (p->collider) return p->collider;
        if (!p->body) return nullptr;
        const btCompoundShape& cs = *p->body->compound;
        if (index >= 0 && index < cs.getNumChildShapes())
            return static_cast<ColliderRec*>(cs.getChildShape(index)->getUserPointer());
        return p->body->solids.size() == 1 ? p->body->solids.front() : nullptr;
    }

    void gatherPoints() {
        points.clear();
        keys.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int k = m->getNumContacts();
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
        }
        std::sort(keys.begin(), keys.end(), [](const PointKey& x, const PointKey& y) {
            if (x.lo != y.lo) return x.lo < y.lo;
            if (x.hi != y.hi) return x.hi < y.hi;
            return x.index < y.index;
        });
    }

    static bool eligible(const ColliderRec& a, const ColliderRec& b) {
        return (a.owner || b.owner) && a.owner != b.owner;
    }

    bool hasPair(std::uint64_t lo, std::uint64_t hi) const {
        auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(lo, hi),
                                   [](const PairState& s, const std::pair<std::uint64_t, std::uint64_t>& k) {
                                       return s.lo != k.first ? s.lo < k.first : s.hi < k.second;
                                   });
        return it != pairs.end() && it->lo == lo && it->hi == hi;
    }

    // Ends every pair of `r` without hooks; events already collected for it go stale.
    void endPairsSilently(ColliderRec& r) {
        std::erase_if(pairs, [&](const PairState& s) { return s.a == &r || s.b == &r; });
        r.epoch = nextEpoch++;
    }
};

// ---------------------------------------------------------------- events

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

}  // namespace

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine&) : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
    for (auto& b : impl_->bodies) b->settingsDirty = true;
}

std::size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
std::size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}
std::size_t PhysicsWorld::pairCount() const {
    return impl_->pairs.size();
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.rec_) return;
    auto rec = std::make_unique<ColliderRec>();
    rec->c = &c;
    if (c.serial_ == 0) c.serial_ = impl_->nextSerial++;
    rec->serial = c.serial_;
    rec->epoch = impl_->nextEpoch++;
    c.rec_ = rec.get();
    c.world_ = this;
    rec->index = impl_->colliders.size();
    impl_->scan.push_back({&c.transform(), nullptr, 0, rec.get()});
    impl_->touch(*rec);
    impl_->scanStale = true;
    impl_->colliders.push_back(std::move(rec));
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    impl_->unplace(*r);
    impl_->endPairsSilently(*r);
    if (r->queued) std::erase(impl_->dirty, r);
    c.rec_ = nullptr;
    // Swap with the last: a scene unload removes thousands at once. The order changes the same way in
    // every run, so runs still repeat.
    auto& all = impl_->colliders;
    auto& scan = impl_->scan;
    const std::size_t i = r->index;
    if (i + 1 != all.size()) {
        all[i] = std::move(all.back());
        scan[i] = scan.back();
        all[i]->index = i;
    }
    all.pop_back();
    scan.pop_back();
}

void PhysicsWorld::colliderChanged(Collider& c, bool triggerChanged) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    if (triggerChanged) {
        impl_->endPairsSilently(*r);
        r->placeDirty = true;
    } else {
        r->shapeDirty = true;
    }
    r->poseDirty = true;
    impl_->touch(*r);
}

void PhysicsWorld::addBody(Rigidbody& rb) {
    if (rb.rec_) return;
    auto rec = std::make_unique<BodyRec>();
    BodyRec& b = *rec;
    b.rb = &rb;
    b.serial = impl_->nextSerial++;
    b.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get(),
                                                  btVector3(0.1f, 0.1f, 0.1f));
    info.m_startWorldTransform = objectPose(rb.transform());
    info.m_friction = 0.5f;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.proxy);
    b.proxy.body = &b;
    b.body->setLinearVelocity(toBt(rb.velocity_));
    b.body->setAngularVelocity(toBt(rb.angularVelocity_));
    b.chain = fullChain(rb.transform());
    b.scale = rb.transform().lossyScale();
    impl_->applySettings(b, Engine::kFixedStep);
    rb.rec_ = &b;
    rb.world_ = this;
    impl_->bodyByObject[rb.gameObject()] = &b;
    impl_->bodies.push_back(std::move(rec));
    impl_->ownersDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    rb.velocity_ = toVec(b->body->getLinearVelocity());
    rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
    // Its colliders become static (or another body's) at the next step.
    for (auto& r : impl_->colliders) {
        if (r->owner == b) r->owner = nullptr;
        if (r->placedOwner == b) {
            if (r->object) {
                impl_->world.removeCollisionObject(r->object.get());
                r->object.reset();
            }
            r->inCompound = false;
            r->placedOwner = nullptr;
            r->proxy.body = nullptr;
            r->placeDirty = true;
            impl_->touch(*r);
        }
    }
    impl_->world.removeRigidBody(b->body.get());
    impl_->bodyByObject.erase(rb.gameObject());
    rb.rec_ = nullptr;
    impl_->ownersDirty = true;
    std::erase_if(impl_->bodies, [&](const std::unique_ptr<BodyRec>& p) { return p.get() == b; });
}

void PhysicsWorld::bodyChanged(Rigidbody& rb) {
    if (rb.rec_) rb.rec_->settingsDirty = true;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    const Vec3 dir = direction / len;
    const float reach = std::min(maxDistance, 1e6f);
    impl_->prepare(Engine::kFixedStep, false);
    // Static colliders were refreshed where they moved; bodies and what rides on them are refreshed here
    // (Bullet's own refresh walks every object, which costs more than the ray).
    for (auto& b : impl_->bodies) {
        impl_->world.updateSingleAabb(b->body.get());
        for (ColliderRec* f : b->followers) impl_->world.updateSingleAabb(f->object.get());
    }

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        Callback(const btVector3& from, const btVector3& to, const Impl& w, std::uint32_t mask, bool triggers)
            : ClosestRayResultCallback(from, to), impl(w), mask(mask), triggers(triggers) {}
        bool accepts(const ColliderRec* r) const {
            return r && LayerMask::contains(mask, r->c->gameObject()->layer()) &&
                   (triggers || !r->builtTrigger);
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            auto* p = static_cast<const ProxyInfo*>(obj->getUserPointer());
            if (!p) return false;
            return p->collider ? accepts(p->collider) : true;  // a body's children are checked one by one
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            ColliderRec* rec = impl.resolve(r.m_collisionObject, index);
            if (!accepts(rec)) return m_closestHitFraction;
            hit = rec;
            return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        }
        const Impl& impl;
        std::uint32_t mask;
        bool triggers;
        ColliderRec* hit = nullptr;
    };

    const btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
    Callback cb(from, to, *impl_, layerMask, hitTriggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit() || !cb.hit) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.hit->c;
    hit.rigidbody = cb.hit->owner ? cb.hit->owner->rb : nullptr;
    hit.point = toVec(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toVec(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * reach;
    return hit;
}

void PhysicsWorld::physicsStep(float dt) {
    Impl& w = *impl_;
    w.prepare(dt, true);
    w.world.stepSimulation(dt, 1, dt);
    ++steps_;
    w.writeBack();

    // Collect: compare this step's touching pairs with the last step's. The lists are taken out of the
    // world while hooks run, so a hook that steps the world again cannot pull them from under us.
    w.gatherPoints();
    std::vector<PairState> next = std::move(w.nextPairs);
    std::vector<Event> exits = std::move(w.exits), enters = std::move(w.enters);
    next.clear();
    exits.clear();
    enters.clear();
    next.reserve(w.pairs.size() + 8);
    auto exitOf = [&](const PairState& s) {
        if (!s.trigger || !Impl::eligible(*s.a, *s.b))
            return;  // a pair that can no longer exist ends quietly
        exits.push_back(
            {EventKind::TriggerExit, s.lo, s.hi, s.a->c, s.b->c, s.a->epoch, s.b->epoch, {}, {}, {}});
    };
    std::size_t i = 0, j = 0;
    const auto& keys = w.keys;
    auto point = [&](std::size_t k) -> const RawPoint& { return w.points[keys[k].index]; };
    while (i < keys.size() || j < w.pairs.size()) {
        const bool haveGroup = i < keys.size();
        const bool haveState = j < w.pairs.size();
        const PairState* s = haveState ? &w.pairs[j] : nullptr;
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
        if (Impl::eligible(a, b)) {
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
    std::swap(w.pairs, next);
    w.nextPairs = std::move(next);

    // Dispatch. Hooks may disable, deactivate, move, re-parent or destroy anything. An event starts only
    // if both colliders and the pair still stand; once its first half is delivered, the second goes out
    // while both colliders still exist.
    auto live = [&](const Ref<Collider>& r) {
        Collider* c = r.get();
        return c && c->rec_ && c->isActiveAndEnabled();
    };
    auto valid = [&](const Event& e) {
        return live(e.a) && live(e.b) && e.a->rec_->epoch == e.epochA && e.b->rec_->epoch == e.epochB &&
               (e.kind == EventKind::TriggerExit || w.hasPair(e.lo, e.hi));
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
    for (auto* list : {&exits, &enters})
        for (const Event& e : *list) {
            if (!valid(e)) continue;
            deliver(e, false);
            // The same contact reaches the second object even if the first hook switched a
            // collider off (a metal object sticking to a magnet disables itself, and the magnet
            // must still score it). Its components get it only while they are live.
            if (e.a.get() && e.b.get()) deliver(e, true);
        }
    exits.clear();
    enters.clear();
    w.exits = std::move(exits);
    w.enters = std::move(enters);
}

}  // namespace ls
