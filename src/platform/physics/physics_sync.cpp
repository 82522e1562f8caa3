// Transform sync: what the game changed goes into Bullet before a step (bodies teleported,
// colliders placed, shaped and posed); the bodies' own settings, forces and moves, and their poses
// after the step, are in physics_bodies.cpp.

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace ls {

namespace physics_detail {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// A hash of the transforms from `t` up to (not including) `stop`: it changes whenever any of them is
// moved, rotated, scaled or re-parented. `found` says whether `stop` was met (always true for null).
// Versions alone suffice: a chain can only change where one of its transforms took a new parent,
// which bumps that transform's version, and it stays in the chain.
std::uint64_t chainHash(const Transform* t, const Transform* stop, bool& found) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (; t && t != stop; t = t->parent()) h = mix(h, t->version());
    found = (t == stop);
    return h;
}

btTransform pose(Vec3 p, Quat q) {
    return btTransform(toBt(q), toBt(p));
}

btTransform colliderWorldPose(const Collider& c) {
    const Transform& t = c.transform();
    return pose(t.transformPoint(c.center()), t.rotation());
}

// Never quite zero: Bullet divides by the old scale when it rescales a shape.
Vec3 absScale(const Transform& t) {
    return glm::max(glm::abs(t.lossyScale()), Vec3(1e-4f));
}

float maxOf(Vec3 v) {
    return std::max(v.x, std::max(v.y, v.z));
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

// Bullet asks this of each child of a compound against the other side's shape (or child): the
// broadphase saw the union of a compound's layers, so a part on a layer kept apart is dropped here.
bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
    auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
    return !a || !b || (a->proxy.touches & LayerMask::bit(b->layer)) != 0;
}

}  // namespace

std::uint64_t fullChain(const Transform& t) {
    bool found;
    return chainHash(&t, nullptr, found);
}

btTransform objectPose(const Transform& t) {
    return pose(t.position(), t.rotation());
}

float bulletDamping(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

}  // namespace physics_detail

using namespace physics_detail;

PhysicsWorld::Impl::Impl() {
    boxSphere.m_swapped = true;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // A moving box is re-fitted with room ahead of it (a share of its size, in the direction it
    // moves), so a fast body or sensor goes a few steps before the tree must be walked for it again.
    // Measured on whole headless matches and on crowded scenes: 0.15 beat none, 0.1, 0.25 and 0.5;
    // more pads the big sensors so far that the extra pairs cost more than the walks saved.
    broadphase.setVelocityPrediction(0.15f);
    touches.fill(LayerMask::kAll);
    seenLayerChanges = GameObject::layerChanges();
    gCompoundChildShapePairCallback = childPairAllowed;
    gCompoundCompoundChildShapePairCallback = childPairAllowed;
    world.setForceUpdateAllAabbs(false);
    world.setGravity(toBt(gravity));
    // Room for the records a match's coming and going keeps spare.
    spareColliders.reserve(256);
    spareWatchNodes.reserve(256);
    spareEntries.reserve(256);
    spareBodies.reserve(64);
    spareBodyNodes.reserve(64);
    // Working lists a crowded match fills, made once instead of grown step by step.
    dirty.reserve(1024);
    holds.reserve(256);
    ownerRoots.reserve(64);
    riders.reserve(256);
    ownerless.reserve(64);
    ownerScan.reserve(1024);
    ownerWalk.reserve(256);
    changes.reserve(256);
    events.exits.reserve(128);
    events.enters.reserve(128);
    events.contacts.reserve(256);
}

PhysicsWorld::Impl::~Impl() {
    for (Watched& w : watches)
        if (w.t && w.t->watch(Transform::kPhysicsWatch) == &moved)
            w.t->setWatch(nullptr, 0, Transform::kPhysicsWatch);
    for (auto& r : colliders) {
        if (r->object && r->inBullet) world.removeCollisionObject(r->object.get());
        r->c->rec_ = nullptr;
        r->c->world_ = nullptr;
    }
    for (auto& b : bodies) {
        world.removeRigidBody(b->body.get());
        b->rb->rec_ = nullptr;
        b->rb->world_ = nullptr;
    }
}

BodyRec* PhysicsWorld::Impl::findOwner(const Collider& c) const {
    if (bodyByObject.empty()) return nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        auto it = bodyByObject.find(t->gameObject());
        if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
}

std::uint32_t PhysicsWorld::Impl::watchTransform(Transform& t) {
    auto it = watchOf.find(&t);
    if (it != watchOf.end()) return it->second;
    if (spareWatchNodes.empty()) {
        it = watchOf.try_emplace(&t, 0).first;
    } else {
        auto node = std::move(spareWatchNodes.back());
        spareWatchNodes.pop_back();
        node.key() = &t;
        it = watchOf.insert(std::move(node)).position;
    }
    std::uint32_t i;
    if (freeWatches.empty()) {
        i = static_cast<std::uint32_t>(watches.size());
        watches.emplace_back();
        if (freeWatches.capacity() < watches.capacity()) freeWatches.reserve(watches.capacity());
    } else {
        i = freeWatches.back();
        freeWatches.pop_back();
    }
    it->second = i;
    watches[i].t = &t;
    t.setWatch(&moved, i, Transform::kPhysicsWatch);
    // Stale already, it would not tell of its next move: looked at (and read) at the next prepare.
    moved.push_back(i);
    return i;
}

void PhysicsWorld::Impl::releaseWatch(std::uint32_t index) {
    Watched& w = watches[index];
    if (!w.t || w.body || w.colliders) return;
    if (w.t->watch(Transform::kPhysicsWatch) == &moved) w.t->setWatch(nullptr, 0, Transform::kPhysicsWatch);
    spareWatchNodes.push_back(watchOf.extract(w.t));
    // Entries still on `moved` for it point at a free entry (skipped) or a later one (looked at once
    // more, which costs a check and changes nothing).
    w.t = nullptr;
    freeWatches.push_back(index);
}

void PhysicsWorld::Impl::releaseObject(ColliderRec& r) {
    removeMover(r);
    if (!r.object) return;
    staticLeaving(r);
    if (r.inBullet) world.removeCollisionObject(r.object.get());
    r.inBullet = false;
    r.object.reset();
}

void PhysicsWorld::Impl::unplace(ColliderRec& r) {
    releaseObject(r);  // a solid part is a mover without an object of its own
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

void PhysicsWorld::Impl::place(ColliderRec& r) {
    if (r.object && !r.owner && !r.placedOwner && !r.shapeDirty) {
        // A static collider that only changed its trigger flag keeps its Bullet object; a trigger
        // leaves Bullet's world for the sensor pass and a solid joins it (the grid and the caches
        // take the change when it is posed).
        r.builtTrigger = r.c->isTrigger();
        const int flags = r.object->getCollisionFlags();
        r.object->setCollisionFlags(r.builtTrigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                                                   : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
        const bool inBullet = !r.builtTrigger || !quickTriggers;
        if (inBullet && !r.inBullet) world.addCollisionObject(r.object.get(), kStaticGroup, kStaticMask);
        if (!inBullet && r.inBullet) world.removeCollisionObject(r.object.get());
        r.inBullet = inBullet;
        r.placeDirty = false;
        r.poseDirty = true;
        return;
    }
    unplace(r);
    if (r.shapeDirty || !r.shape) {
        const Collider& c = *r.c;
        r.shape = makeShape(c, c.radius_, c.height_, c.axis_, c.dims_);
        r.breaking = -1;
        r.shape->setUserPointer(&r);
        r.appliedScale = Vec3(0);
        r.shapeDirty = false;
    }
    r.builtTrigger = r.c->isTrigger();
    r.placedOwner = r.owner;
    r.proxy.collider = &r;
    r.proxy.body = r.owner;
    r.layer = r.c->gameObject()->layer();
    r.proxy.layers = LayerMask::bit(r.layer);
    r.proxy.touches = touchesOf(r.layer);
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
        if (quickTriggers) addMover(r);
        return;
    }
    applyScale(r);
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(r.shape.get());
    obj->setUserPointer(&r.proxy);
    int flags = r.builtTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (r.owner) {
        r.owner->boxStale = true;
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
    r.object = std::move(obj);
    if (r.owner && quickTriggers) {
        addMover(r);
    } else if (r.owner) {
        world.addCollisionObject(r.object.get(), kBodyGroup, kBodyMask);
        r.inBullet = true;
    } else {
        if (!r.builtTrigger || !quickTriggers) {
            world.addCollisionObject(r.object.get(), kStaticGroup, kStaticMask);
            r.inBullet = true;
        }
        staticArrived(r);
    }
}

bool PhysicsWorld::Impl::applyScale(ColliderRec& r) {
    const Vec3 s = absScale(r.c->transform());
    if (s == r.appliedScale) return false;
    r.breaking = -1;
    if (r.placedOwner) r.placedOwner->breaking = -1;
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

void PhysicsWorld::Impl::prepare(float dt, bool stepping) {
    applyLayers();
    collectMoved();
    teleportMovedBodies();
    scanColliders();
    placeAndPoseColliders();
    pushBodies(dt, stepping);
}

void PhysicsWorld::Impl::collectMoved() {
    movedBodies.clear();
    movedColliders.clear();
    if (moved.empty() && riders.empty()) return;
    ++collectCount;
    // Swapped out first: nothing below may append to the list being walked.
    movedNow.swap(moved);
    const std::size_t words = (colliders.size() + 63) / 64;
    if (movedBits.capacity() < words) movedBits.reserve(std::max(2 * movedBits.capacity(), words));
    movedBits.assign(words, 0);
    auto mark = [this](const ColliderRec& r) { movedBits[r.index / 64] |= 1ull << (r.index % 64); };
    for (std::uint32_t i : movedNow) {
        Watched& w = watches[i];
        if (!w.t || w.seen == collectCount) continue;
        w.seen = collectCount;
        // A body may turn every step with colliders riding it: they are looked at below.
        if (!w.body && w.colliders && w.colliders->rider) continue;
        if (w.body) movedBodies.push_back(w.body);
        for (const ColliderRec* r = w.colliders; r; r = r->nextOnWatch) mark(*r);
        // Read now, so its next move tells again.
        (void)w.t->worldVersion();
    }
    movedNow.clear();
    for (const ColliderRec* r : riders) mark(*r);
    // The order the full walks had: bodies by registration, colliders by list position.
    std::sort(movedBodies.begin(), movedBodies.end(),
              [](const BodyRec* a, const BodyRec* b) { return a->serial < b->serial; });
    for (std::size_t word = 0; word < movedBits.size(); ++word)
        for (std::uint64_t bits = movedBits[word]; bits; bits &= bits - 1)
            movedColliders.push_back(
                colliders[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))].get());
}

// Bodies first: a body moved or scaled by the game is teleported and its colliders refreshed.
void PhysicsWorld::Impl::teleportMovedBodies() {
    for (BodyRec* bp : movedBodies) {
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
}

// Colliders: moved, re-parented, or given another body. Only those whose transforms told of a move
// are looked at, and, when a body came or went, those below it or that it owned.
void PhysicsWorld::Impl::scanColliders() {
    if (!ownersDirty) {
        for (ColliderRec* r : movedColliders) rescan(scan[r->index]);
        return;
    }
    // A body's coming changes the owner of colliders below it alone, and its going that of the
    // colliders it owned; the rest keep theirs. Looked at in list order, as a walk of all would.
    ownerScan.assign(movedColliders.begin(), movedColliders.end());
    ownerScan.insert(ownerScan.end(), ownerless.begin(), ownerless.end());
    for (const Ref<GameObject>& root : ownerRoots) {
        const GameObject* o = root.get();
        if (!o) continue;
        ownerWalk.assign(1, &o->transform());
        while (!ownerWalk.empty()) {
            const Transform* t = ownerWalk.back();
            ownerWalk.pop_back();
            if (auto it = watchOf.find(t); it != watchOf.end())
                for (ColliderRec* r = watches[it->second].colliders; r; r = r->nextOnWatch)
                    ownerScan.push_back(r);
            for (const Transform* c : t->children())
                if (c) ownerWalk.push_back(c);
        }
    }
    std::sort(ownerScan.begin(), ownerScan.end(),
              [](const ColliderRec* a, const ColliderRec* b) { return a->index < b->index; });
    ownerScan.erase(std::unique(ownerScan.begin(), ownerScan.end()), ownerScan.end());
    for (ColliderRec* r : ownerScan) rescan(scan[r->index]);
    ownerRoots.clear();
    ownerless.clear();
    ownersDirty = false;
}

// A collider's pose within its body is unchanged while the transforms between it and the body are.
void PhysicsWorld::Impl::rescan(Scan& s) {
    bool found;
    const std::uint64_t h = chainHash(s.t, s.stop, found);
    if (h == s.chain && found && !ownersDirty) return;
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
        const bool rider = stop && stop != s.t;
        if (rider != r.rider) {
            r.rider = rider;
            if (rider)
                riders.push_back(&r);
            else
                std::erase(riders, &r);
        }
    }
}

// The queued colliders: placed again where their shape, trigger flag or body changed, then posed
// within their body or in the world.
void PhysicsWorld::Impl::placeAndPoseColliders() {
    sleepersListed = false;
    for (ColliderRec* r : dirty)
        if (r->placeDirty || r->shapeDirty) place(*r);
    for (ColliderRec* rp : dirty) {
        ColliderRec& r = *rp;
        r.queued = false;
        if (!r.poseDirty) continue;
        r.poseDirty = false;
        const bool rescaled = applyScale(r);
        const btTransform worldPose = colliderWorldPose(*r.c);
        if (r.owner) {
            r.owner->boxStale = true;
            r.local = objectPose(r.owner->rb->transform()).inverse() * worldPose;
            if (r.inCompound) r.owner->compoundDirty = true;
        } else {
            r.local = worldPose;
            staticLeaving(r);
            r.object->setWorldTransform(worldPose);
            if (r.inBullet) world.updateSingleAabb(r.object.get());
            btVector3 lo, hi;
            staticBox(*r.object, lo, hi);
            wakeBodiesAround(lo, hi);
        }
        if (rescaled && r.object && r.object->getBroadphaseHandle()) world.updateSingleAabb(r.object.get());
        if (!r.owner) staticArrived(r);
    }
    dirty.clear();
}

}  // namespace ls
