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
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }
};

}  // namespace ls
