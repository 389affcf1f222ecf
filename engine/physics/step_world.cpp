/*
 * Keeps a list of the objects that may be awake and runs the per-step walks over it instead of
 * over the whole world. Joining adds to the list, and leaving drops the object before Bullet lets
 * go of it, so no dangling pointer stays behind.
 */
#include "engine/physics/step_world.h"

#include <algorithm>

namespace av::detail {

void StepWorld::addCollisionObject(btCollisionObject* object, int group, int mask)
{
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    // Both conditions must hold to be left out: a static that joins awake is listed, and so is a
    // free body that joins asleep.
    if (!(object->isStaticObject() && object->getActivationState() == ISLAND_SLEEPING))
        m_awake.push_back(object);
}

void StepWorld::removeCollisionObject(btCollisionObject* object)
{
    if (!btRigidBody::upcast(object))
        forget(object); // a body goes through removeRigidBody
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void StepWorld::removeRigidBody(btRigidBody* body)
{
    forget(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void StepWorld::forget(btCollisionObject* object)
{
    // A static that joined asleep is not found, and nothing happens.
    if (const auto at = std::find(m_awake.begin(), m_awake.end(), object); at != m_awake.end()) {
        *at = m_awake.back();
        m_awake.pop_back();
    }
}

void StepWorld::in_world_order()
{
    // Sorted at each call, because forget moves the last entry into the gap and Bullet renumbers
    // objects as others leave.
    std::sort(m_awake.begin(), m_awake.end(),
              [](const btCollisionObject* a, const btCollisionObject* b) { return a->getWorldArrayIndex() < b->getWorldArrayIndex(); });
}

void StepWorld::updateAabbs()
{
    if (getForceUpdateAllAabbs()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    in_world_order();
    for (btCollisionObject* object : m_awake)
        if (object->isActive())
            updateSingleAabb(object);
}

void StepWorld::saveKinematicState(btScalar step)
{
    for (btCollisionObject* object : m_awake)
        if (btRigidBody* body = btRigidBody::upcast(object); body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(step);
}

}
