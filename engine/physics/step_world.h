#pragma once
// Bullet's dynamics world, less two walks over every object it holds at each step.
// A town's thousands of static colliders sleep in it (the sync updates their bounds
// when code moves them), and Bullet still looks at each of them twice a step: for
// the bounds of the objects that are awake, and for the poses its kinematic bodies
// came from. Here both walks take only the objects that may be awake (all but the
// statics that joined asleep, which nothing in Bullet wakes), in the world's own
// order, as Bullet's walks would meet them.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace av::detail {

class StepWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void removeRigidBody(btRigidBody* body) override;
    void updateAabbs() override;
    void saveKinematicState(btScalar step) override;

private:
    void forget(btCollisionObject* object);
    void in_world_order();

    std::vector<btCollisionObject*> m_awake;
};

}
