// Bodies in Bullet: compound shapes, mass and settings, teleports, re-fitting their boxes in the
// broadphase, waking them, the layers every object's filter holds, and each step's push of
// settings, forces and moves into Bullet and of dynamic poses back into the transforms.

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace ls {

using namespace physics_detail;

namespace {

// A collider at the body's origin, unrotated (within rounding), may be the body's shape itself.
bool atOrigin(const btTransform& t) {
    return t.getOrigin().length2() < 1e-10f && std::abs(std::abs(t.getRotation().w()) - 1) < 1e-6f;
}

}  // namespace

void PhysicsWorld::Impl::wakeBodiesAround(const btVector3& lo, const btVector3& hi) {
    // Only a step puts bodies to sleep, so the sleepers are listed once per prepare; most matches
    // have none, and a static moved every frame then costs no walk over the bodies.
    if (!sleepersListed) {
        sleepers.clear();
        for (auto& b : bodies)
            if (b->body->getBroadphaseHandle() && !b->body->isActive()) sleepers.push_back(b.get());
        sleepersListed = true;
    }
    for (BodyRec* b : sleepers) {
        btRigidBody& body = *b->body;
        const btBroadphaseProxy* q = body.getBroadphaseHandle();
        if (!q || body.isActive()) continue;
        if (TestAabbAgainstAabb2(lo, hi, q->m_aabbMin, q->m_aabbMax)) body.activate(true);
    }
}

void PhysicsWorld::Impl::rebuildCompound(BodyRec& b) {
    btCompoundShape& cs = *b.compound;
    while (cs.getNumChildShapes() > 0) cs.removeChildShapeByIndex(cs.getNumChildShapes() - 1);
    b.direct = b.solids.size() == 1 && atOrigin(b.solids.front()->local);
    if (!b.direct)
        for (ColliderRec* r : b.solids) cs.addChildShape(r->local, r->shape.get());
    cs.recalculateLocalAabb();
    b.breaking = -1;
    btRigidBody& body = *b.body;
    b.boxStale = true;
    btCollisionShape* shape = b.direct ? b.solids.front()->shape.get() : &cs;
    if (body.getCollisionShape() != shape) {
        body.setCollisionShape(shape);
        // The pairs' algorithms were made for the old shape; Bullet makes new ones next step.
        if (body.getBroadphaseHandle())
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(body.getBroadphaseHandle(),
                                                                      &dispatcher);
    }
    std::uint32_t layers = 0, touch = 0;
    for (ColliderRec* r : b.solids) {
        layers |= LayerMask::bit(r->layer);
        touch |= r->proxy.touches;
    }
    const bool filterChanged = layers != b.proxy.layers || touch != b.proxy.touches;
    b.proxy.layers = layers;
    b.proxy.touches = touch;
    b.compoundDirty = false;
    b.settingsDirty = true;
    if (body.getBroadphaseHandle()) {
        if (filterChanged) refreshProxy(body);
        world.updateSingleAabb(&body);
    }
}

void PhysicsWorld::Impl::refreshProxy(btCollisionObject& obj) {
    const btBroadphaseProxy* h = obj.getBroadphaseHandle();
    if (!h) return;
    const int group = h->m_collisionFilterGroup, mask = h->m_collisionFilterMask;
    if (auto* rb = btRigidBody::upcast(&obj)) {
        sleepersListed = false;  // Bullet puts a static body it adds to sleep
        world.removeRigidBody(rb);
        world.addRigidBody(rb, group, mask);
    } else {
        world.removeCollisionObject(&obj);
        world.addCollisionObject(&obj, group, mask);
    }
}

void PhysicsWorld::Impl::keepInBox(btCollisionObject& obj) {
    const auto* proxy = static_cast<const btDbvtProxy*>(obj.getBroadphaseHandle());
    if (!proxy) return;
    btVector3 lo, hi;
    obj.getCollisionShape()->getAabb(obj.getWorldTransform(), lo, hi);
    const btDbvtVolume& box = proxy->leaf->volume;
    const btVector3 &boxLo = box.Mins(), &boxHi = box.Maxs();
    for (int i = 0; i < 3; ++i)
        if (lo[i] < boxLo[i] || hi[i] > boxHi[i]) {
            world.updateSingleAabb(&obj);
            return;
        }
}

// Bullet pads a moving box by a share of its size, so a small fast body leaves its padding almost
// every step, and each re-fit walks the tree for new pairs (the big sensors it sits in included).
// Re-fitted here with room for several steps of its motion, it is re-fitted a fraction as often.
// Measured on the seeded match: 10 steps beat 4 and 20; padding the sensors as well did not pay.
void PhysicsWorld::Impl::padAhead(btCollisionObject& obj, float reach) {
    constexpr float kPadSteps = 10;
    auto* proxy = static_cast<btDbvtProxy*>(obj.getBroadphaseHandle());
    if (!proxy) return;
    btVector3 lo, hi;
    obj.getCollisionShape()->getAabb(obj.getWorldTransform(), lo, hi);
    const btScalar soon = 2 * reach + 2 * gContactBreakingThreshold;
    const btDbvtVolume& box = proxy->leaf->volume;
    const btVector3 &boxLo = box.Mins(), &boxHi = box.Maxs();
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        if (lo[i] - soon < boxLo[i] || hi[i] + soon > boxHi[i]) inside = false;
    if (inside) return;
    const btScalar pad = kPadSteps * reach + 2 * gContactBreakingThreshold;
    const btVector3 p(pad, pad, pad);
    broadphase.setAabb(proxy, lo - p, hi + p, &dispatcher);
}

void PhysicsWorld::Impl::applyLayers() {
    const std::uint64_t changes = GameObject::layerChanges();
    if (!layersDirty && changes == seenLayerChanges) return;
    seenLayerChanges = changes;
    const bool all = layersDirty;
    layersDirty = false;
    for (auto& rp : colliders) {
        ColliderRec& r = *rp;
        if (!r.object && !r.inCompound) continue;  // not placed yet: placing reads the layer
        const int layer = r.c->gameObject()->layer();
        if (!all && layer == r.layer) continue;
        const std::uint32_t touch = touchesOf(layer);
        if (layer == r.layer && touch == r.proxy.touches) continue;
        r.layer = layer;
        r.proxy.layers = LayerMask::bit(layer);
        r.proxy.touches = touch;
        statics.setLayers(r, r.proxy.layers, touch);
        if (r.object)
            refreshProxy(*r.object);
        else if (r.placedOwner)
            r.placedOwner->compoundDirty = true;
    }
    cachesStale = true;
    sweepPairs();
    std::erase_if(pairs,
                  [](const PairState& s) { return !(s.a->proxy.touches & LayerMask::bit(s.b->layer)); });
}

void PhysicsWorld::Impl::applySettings(BodyRec& b, float dt) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    b.boxStale = true;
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
    body.setLinearFactor(
        btVector3(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1, k & kFreezePositionZ ? 0 : 1));
    body.setAngularFactor(
        btVector3(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1, k & kFreezeRotationZ ? 0 : 1));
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

void PhysicsWorld::Impl::teleport(BodyRec& b) {
    btRigidBody& body = *b.body;
    b.boxStale = true;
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

// Compounds and settings of every body; when stepping, the moves and forces of the step to come.
// Followers go where their body is.
void PhysicsWorld::Impl::pushBodies(float dt, bool stepping) {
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
                b.boxStale = true;
            }
            if (!body.isKinematicObject() && (rb.force_ != Vec3(0) || rb.torque_ != Vec3(0))) {
                body.applyCentralForce(toBt(rb.force_));
                body.applyTorque(toBt(rb.torque_));
                body.activate(true);
            }
            rb.force_ = rb.torque_ = Vec3(0);
            // The gyroscopic term of a body that is not turning is exactly zero, and Bullet spends
            // a 3x3 solve to find that out: most bodies here never turn.
            const int gyro = BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
            body.setFlags(body.getAngularVelocity().isZero() ? body.getFlags() & ~gyro
                                                             : body.getFlags() | gyro);
        }
        for (ColliderRec* f : b.followers) f->object->setWorldTransform(body.getWorldTransform() * f->local);
        b.stepVelocity = body.getLinearVelocity();
        if (stepping && body.isActive() && !body.isKinematicObject())
            padAhead(body, b.stepVelocity.length() * dt);
    }
}

void PhysicsWorld::Impl::writeBack() {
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
}

}  // namespace ls
