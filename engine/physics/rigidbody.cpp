/*
 * Passes a body's calls on to the physics world while m_record is set. Without a record,
 * velocities are read from and written to the component's own members, while forces are dropped.
 * Enabling asks a world to take the body, and disabling or destroying takes it out again.
 */
#include "engine/physics/rigidbody.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/registry.h"

namespace av {

void Rigidbody::set_kinematic(bool kinematic)
{
    // The flag is stored first because body_changed is given only the component and has to read
    // the new value from it.
    is_kinematic = kinematic;
    if (m_record)
        PhysicsWorld::current().body_changed(*this);
}

Vec3 Rigidbody::velocity() const
{
    // The last argument picks the kind of velocity: false for linear, true for angular.
    return m_record ? PhysicsWorld::current().body_velocity(*this, false) : m_velocity;
}

void Rigidbody::set_velocity(const Vec3& velocity)
{
    if (m_record)
        PhysicsWorld::current().set_body_velocity(*this, velocity, false);
    else
        m_velocity = velocity;
}

Vec3 Rigidbody::angular_velocity() const
{
    return m_record ? PhysicsWorld::current().body_velocity(*this, true) : m_angular_velocity;
}

void Rigidbody::set_angular_velocity(const Vec3& velocity)
{
    if (m_record)
        PhysicsWorld::current().set_body_velocity(*this, velocity, true);
    else
        m_angular_velocity = velocity;
}

void Rigidbody::add_force(const Vec3& force, ForceMode mode)
{
    if (m_record)
        PhysicsWorld::current().add_body_force(*this, force, nullptr, mode);
}

void Rigidbody::add_force_at_position(const Vec3& force, const Vec3& world_point, ForceMode mode)
{
    if (m_record)
        PhysicsWorld::current().add_body_force(*this, force, &world_point, mode);
}

void Rigidbody::on_enable()
{
    // With no world to find, the body simply stays without a record.
    if (PhysicsWorld* p = PhysicsWorld::find())
        p->add_body(*this);
}

void Rigidbody::on_disable()
{
    // The check lets this run for a body that never joined a world.
    if (m_record)
        PhysicsWorld::current().remove_body(*this);
}

void Rigidbody::on_destroy() { on_disable(); }

}

using namespace av;
AV_REGISTER(Rigidbody, field("mass", &Rigidbody::mass), field("drag", &Rigidbody::drag),
            field("angular_drag", &Rigidbody::angular_drag), field("use_gravity", &Rigidbody::use_gravity),
            field("is_kinematic", &Rigidbody::is_kinematic))
