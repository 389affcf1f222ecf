/*
 * Flushes the physics world's pending work first, then hands out the Bullet body held by the
 * Rigidbody's record.
 */
#include "engine/physics/bullet_access.h"
#include "engine/physics/physics_impl.h"

namespace av {

btRigidBody* BulletAccess::body(Rigidbody& rigidbody)
{
    PhysicsWorld* physics = PhysicsWorld::find();
    if (!physics || !rigidbody.m_record)
        return nullptr;
    physics->m->flush();
    const detail::BodyRecord* b = rigidbody.m_record;
    return b && b->in_world ? b->body.get() : nullptr;
}

}
