#pragma once
// The Bullet world the physics layer steps. Also used by the physics benchmark's plain worlds, so
// they are configured as ours is.

#include <btBulletDynamicsCommon.h>

namespace ls {

// Bullet's world, less the speculative contacts it makes for bodies moving faster than a threshold
// of their own: no body here has one, yet Bullet predicts every body's next pose to find that out.
class StepWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    // Bullet damps each body every step by two powers of its damping, which change only with the
    // damping and the step: the same values, worked out once. (Bullet's additional damping, which
    // no body here has, would need its own pass.)
    // The pose it then predicts is read only for the body's box, until the step's end sets it
    // again; a ball's box does not turn with it, so a ball's prediction is its centre's alone, as
    // Bullet works it out. A body with a motion threshold gets Bullet's, for its swept test.
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody& body = *m_nonStaticRigidBodies[i];
            if (body.isStaticOrKinematicObject()) continue;
            body.setLinearVelocity(body.getLinearVelocity() * damping(body.getLinearDamping(), timeStep));
            body.setAngularVelocity(body.getAngularVelocity() * damping(body.getAngularDamping(), timeStep));
            if (body.getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
                body.getCcdSquareMotionThreshold() == 0)
                body.getInterpolationWorldTransform().setOrigin(body.getWorldTransform().getOrigin() +
                                                                body.getLinearVelocity() * timeStep);
            else
                body.predictIntegratedTransform(timeStep, body.getInterpolationWorldTransform());
        }
    }

    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }

private:
    btScalar damping(btScalar d, btScalar timeStep) {
        for (const Power& p : powers_)
            if (p.damping == d && p.step == timeStep) return p.value;
        Power& p = powers_[next_];
        next_ = (next_ + 1) % kPowers;
        p = {d, timeStep, btPow(btScalar(1) - d, timeStep)};
        return p.value;
    }
    struct Power {
        btScalar damping = -1, step = -1, value = 0;
    };
    static constexpr int kPowers = 8;
    Power powers_[kPowers];
    int next_ = 0;
};

}  // namespace ls
