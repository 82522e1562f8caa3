// The public face of the physics world: registration of colliders and bodies, ray casts and the
// fixed step.

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/recycle.h"
#include "platform/physics/physics_internal.h"

namespace ls {

using namespace physics_detail;

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(Engine&) : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
    for (auto& b : impl_->bodies) b->settingsDirty = true;
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (!LayerMask::bit(a) || !LayerMask::bit(b)) return;
    auto& t = impl_->touches;
    const std::uint32_t before = t[static_cast<std::size_t>(a)];
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        std::uint32_t& row = t[static_cast<std::size_t>(x)];
        row = ignore ? row & ~LayerMask::bit(y) : row | LayerMask::bit(y);
    }
    if (t[static_cast<std::size_t>(a)] != before) impl_->layersDirty = true;
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    return LayerMask::bit(a) && LayerMask::bit(b) && !(layerCollisionMask(a) & LayerMask::bit(b));
}

std::uint32_t PhysicsWorld::layerCollisionMask(int layer) const {
    return LayerMask::bit(layer) ? impl_->touches[static_cast<std::size_t>(layer)] : 0;
}

void PhysicsWorld::setQuickTriggerPairs(bool on) {
    if (impl_->quickTriggers == on) return;
    impl_->quickTriggers = on;
    // Triggers move into or out of Bullet's world, and parts of bodies into or out of the movers.
    for (auto& r : impl_->colliders) {
        r->placeDirty = true;
        impl_->touch(*r);
    }
}

std::size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
std::size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}
std::size_t PhysicsWorld::pairCount() const {
    impl_->sweepPairs();
    return impl_->pairs.size();
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.rec_) return;
    std::unique_ptr<ColliderRec> rec = takeSpare(impl_->spareColliders);
    rec->c = &c;
    if (c.serial_ == 0) c.serial_ = impl_->nextSerial++;
    rec->serial = c.serial_;
    rec->epoch = impl_->nextEpoch++;
    c.rec_ = rec.get();
    c.world_ = this;
    rec->index = impl_->colliders.size();
    impl_->scan.push_back({&c.transform(), nullptr, 0, rec.get()});
    rec->watch = impl_->watchTransform(c.transform());
    Watched& w = impl_->watches[rec->watch];
    rec->nextOnWatch = w.colliders;
    w.colliders = rec.get();
    impl_->moved.push_back(rec->watch);  // its first scan places it
    impl_->touch(*rec);
    impl_->colliders.push_back(std::move(rec));
}

void PhysicsWorld::removeCollider(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r) return;
    impl_->unplace(*r);
    impl_->endPairsSilently(*r);
    if (r->queued) std::erase(impl_->dirty, r);
    std::erase(impl_->leftMovers, r);
    if (r->rider) std::erase(impl_->riders, r);
    std::erase(impl_->ownerless, r);
    ColliderRec** link = &impl_->watches[r->watch].colliders;
    while (*link != r) link = &(*link)->nextOnWatch;
    *link = r->nextOnWatch;
    impl_->releaseWatch(r->watch);
    c.rec_ = nullptr;
    // Swap with the last: a scene unload removes thousands at once. The order changes the same way in
    // every run, so runs still repeat.
    auto& all = impl_->colliders;
    auto& scan = impl_->scan;
    const std::size_t i = r->index;
    std::unique_ptr<ColliderRec> gone = std::move(all[i]);
    if (i + 1 != all.size()) {
        all[i] = std::move(all.back());
        scan[i] = scan.back();
        all[i]->index = i;
    }
    all.pop_back();
    scan.pop_back();
    // Back to a fresh record; its cache's room is kept for the next mover.
    std::vector<SensorEntry> entries = std::move(gone->cache.entries);
    *gone = ColliderRec{};
    impl_->spareColliders.push_back(std::move(gone));
    if (entries.capacity() > 0) {
        entries.clear();
        impl_->spareEntries.push_back(std::move(entries));
    }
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
    std::unique_ptr<BodyRec> rec = takeSpare(impl_->spareBodies);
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
    if (impl_->spareBodyNodes.empty()) {
        impl_->bodyByObject[rb.gameObject()] = &b;
    } else {
        auto node = std::move(impl_->spareBodyNodes.back());
        impl_->spareBodyNodes.pop_back();
        node.key() = rb.gameObject();
        node.mapped() = &b;
        auto [it, added, left] = impl_->bodyByObject.insert(std::move(node));
        if (!added) it->second = &b;
    }
    b.watch = impl_->watchTransform(rb.transform());
    impl_->watches[b.watch].body = &b;
    impl_->moved.push_back(b.watch);
    impl_->bodies.push_back(std::move(rec));
    impl_->ownerRoots.push_back(rb.gameObject());
    impl_->ownersDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b) return;
    rb.velocity_ = toVec(b->body->getLinearVelocity());
    rb.angularVelocity_ = toVec(b->body->getAngularVelocity());
    // Its colliders become static (or another body's) at the next step.
    for (auto& r : impl_->colliders) {
        if (r->owner == b) {
            r->owner = nullptr;
            impl_->ownerless.push_back(r.get());
        }
        if (r->placedOwner == b) {
            impl_->releaseObject(*r);
            r->inCompound = false;
            r->placedOwner = nullptr;
            r->proxy.body = nullptr;
            r->placeDirty = true;
            impl_->touch(*r);
        }
    }
    impl_->world.removeRigidBody(b->body.get());
    if (auto node = impl_->bodyByObject.extract(rb.gameObject()))
        impl_->spareBodyNodes.push_back(std::move(node));
    impl_->watches[b->watch].body = nullptr;
    impl_->releaseWatch(b->watch);
    rb.rec_ = nullptr;
    impl_->ownersDirty = true;
    auto& all = impl_->bodies;
    const auto at =
        std::find_if(all.begin(), all.end(), [&](const std::unique_ptr<BodyRec>& p) { return p.get() == b; });
    std::unique_ptr<BodyRec> gone = std::move(*at);
    all.erase(at);
    // Back to a fresh record, its part lists' room kept.
    gone->body.reset();
    gone->compound.reset();
    std::vector<ColliderRec*> solids = std::move(gone->solids), followers = std::move(gone->followers);
    *gone = BodyRec{};
    solids.clear();
    followers.clear();
    gone->solids = std::move(solids);
    gone->followers = std::move(followers);
    impl_->spareBodies.push_back(std::move(gone));
}

void PhysicsWorld::bodyChanged(Rigidbody& rb) {
    if (rb.rec_) rb.rec_->settingsDirty = true;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
    if (!(glm::length(direction) > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    impl_->prepare(Engine::kFixedStep, false);
    // Static colliders were refreshed where they moved. Bullet's ray walks the broadphase's padded
    // boxes and tests the shapes where they are now, so a body that has moved since Bullet boxed it,
    // or what rides on it, needs a new box only once it has left the padded one. A sleeping body
    // has not moved, nor has one already looked at since the last step that was not placed again.
    for (auto& b : impl_->bodies) {
        if (!b->body->isActive()) continue;
        if (b->boxChecked == impl_->boxGeneration && !b->boxStale) continue;
        b->boxChecked = impl_->boxGeneration;
        b->boxStale = false;
        impl_->keepInBox(*b->body);
        for (ColliderRec* f : b->followers)
            if (f->inBullet) impl_->keepInBox(*f->object);
    }
    return cast(origin, direction, maxDistance, layerMask, hitTriggers, true);
}

std::optional<RaycastHit> PhysicsWorld::raycastAsStepped(Vec3 origin, Vec3 direction, float maxDistance,
                                                         std::uint32_t layerMask, bool hitTriggers) const {
    return cast(origin, direction, maxDistance, layerMask, hitTriggers, false);
}

std::optional<RaycastHit> PhysicsWorld::cast(Vec3 origin, Vec3 direction, float maxDistance,
                                             std::uint32_t layerMask, bool hitTriggers, bool placed) const {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    const Vec3 dir = direction / len;
    const float reach = std::min(maxDistance, 1e6f);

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
    if (hitTriggers && impl_->quickTriggers) {
        // Triggers are not in Bullet's world: the statics' grid and the movers hold them. The grid
        // is walked along the ray a few metres at a time, front to back, until a hit lies nearer
        // than the rest.
        const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        auto test = [&](ColliderRec& r, const btVector3& blo, const btVector3& bhi) {
            btScalar param = cb.m_closestHitFraction;
            btVector3 normal;
            if (!cb.accepts(&r) || !btRayAabb(from, to, blo, bhi, param, normal)) return;
            const btCollisionObject& o = *r.object;
            btCollisionWorld::rayTestSingle(fromT, toT, r.object.get(), o.getCollisionShape(),
                                            o.getWorldTransform(), cb);
        };
        StaticGrid& grid = impl_->statics;
        std::vector<std::uint32_t>& seen = impl_->raySeen;
        seen.resize(grid.hot.size(), 0);
        const std::uint32_t pass = ++impl_->rayPass;
        const btVector3 ray = to - from;
        constexpr float kPiece = 4;  // half a cell
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::hypot(ray.x(), ray.z()) / kPiece)));
        for (int i = 0; i < pieces; ++i) {
            const btScalar t0 = btScalar(i) / pieces, t1 = btScalar(i + 1) / pieces;
            if (t0 > cb.m_closestHitFraction) break;
            const btVector3 a = from + ray * t0, b = from + ray * t1;
            const btVector3 lo(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()));
            const btVector3 hi(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()));
            grid.query(lo, hi, [&](std::uint32_t slot) {
                const StaticGrid::Hot& h = grid.hot[slot];
                if (!h.trigger || seen[slot] == pass) return;
                seen[slot] = pass;
                test(*grid.cold[slot].rec, btVector3(h.lo[0], h.lo[1], h.lo[2]),
                     btVector3(h.hi[0], h.hi[1], h.hi[2]));
            });
        }
        for (ColliderRec* r : impl_->movers)
            if (r->builtTrigger && r->object) {
                btVector3 blo, bhi;
                r->object->getCollisionShape()->getAabb(r->object->getWorldTransform(), blo, bhi);
                test(*r, blo, bhi);
            }
    }
    if (!placed) {
        // Colliders that joined since the last step are not in Bullet yet: met by their boxes.
        for (ColliderRec* r : impl_->dirty) {
            if (r->object || r->inCompound || !r->c->isActiveAndEnabled() ||
                !LayerMask::contains(layerMask, r->c->gameObject()->layer()) ||
                (!hitTriggers && r->c->isTrigger()))
                continue;
            const Bounds box = r->c->bounds();
            btScalar param = cb.m_closestHitFraction;
            btVector3 normal;
            if (!btRayAabb(from, to, toBt(box.min()), toBt(box.max()), param, normal) || param <= 0) continue;
            cb.m_closestHitFraction = param;
            cb.m_collisionObject = nullptr;
            cb.m_hitNormalWorld = normal;
            cb.m_hitPointWorld = from.lerp(to, param);
            cb.hit = r;
        }
    }
    if (!cb.hit || !(cb.m_closestHitFraction < 1)) return std::nullopt;
    RaycastHit hit;
    hit.collider = cb.hit->c;
    hit.rigidbody = cb.hit->owner ? cb.hit->owner->rb : nullptr;
    hit.point = toVec(cb.m_hitPointWorld);
    hit.normal = glm::normalize(toVec(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * reach;
    return hit;
}

void PhysicsWorld::processEvents() {
    // Without steps or ray casts nothing takes the moves, while every read pose tells again: one
    // entry per transform is enough, and the order does not matter.
    auto& moved = impl_->moved;
    if (moved.size() <= 2 * impl_->watches.size() + 64) return;
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
}

// The six steps of one fixed step.
void PhysicsWorld::physicsStep(float dt) {
    Impl& w = *impl_;
    // 1. What the game changed since the last step goes into Bullet.
    w.prepare(dt, true);
    // 2. The sensor pass, where this step's collision detection sees everything; then one Bullet
    //    step of the solid bodies.
    w.points.clear();
    w.keys.clear();
    w.sensorPass();
    w.world.stepSimulation(dt, 1, dt);
    ++w.boxGeneration;
    ++steps_;
    // 3. Dynamic poses back into their transforms.
    w.writeBack();
    // 4. This step's touching points, by pair.
    w.gatherPoints();
    // 5. Against the last step's pairs: what began and what ended. The events leave the world while
    //    the hooks run, so a hook that steps the world again cannot pull them from under us.
    StepEvents events = std::move(w.events);
    w.collectEvents(events);
    // 6. The hooks.
    w.dispatch(events);
    events.exits.clear();
    events.enters.clear();
    w.events = std::move(events);
}

}  // namespace ls
