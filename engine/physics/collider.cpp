/*
 * Ties colliders to the physics world: enabling adds one, disabling or destroying removes it, and
 * a setter that alters a value reports the change while the collider has a record. The
 * shape_params overrides pass on the unscaled dimensions with their shape kind. The registered
 * properties go through the same setters.
 */
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

namespace av {

Rigidbody* Collider::attached_rigidbody() const
{
    // Starts at the collider's own object, so a body there wins over one further up; a disabled
    // body is passed over and the search goes on to the parent.
    for (const GameObject* o = &game_object(); o; o = o->parent())
        for (auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->is_active_and_enabled())
                return rb;
    return nullptr;
}

void Collider::on_enable()
{
    if (PhysicsWorld* p = PhysicsWorld::find())
        p->add_collider(*this);
}

void Collider::on_disable()
{
    if (m_record)
        PhysicsWorld::current().remove_collider(*this);
}

void Collider::on_destroy() { on_disable(); }

void Collider::changed()
{
    // Without a record the new value is only stored, and shape_params gives it when next asked.
    if (m_record)
        PhysicsWorld::current().collider_changed(*this);
}

void Collider::set_trigger(bool trigger) { assign(m_trigger, trigger); }
void Collider::set_center(Vec3 center) { assign(m_center, center); }
void BoxCollider::set_size(Vec3 size) { assign(m_size, size); }
void SphereCollider::set_radius(float radius) { assign(m_radius, radius); }
void CapsuleCollider::set_radius(float radius) { assign(m_radius, radius); }
void CapsuleCollider::set_height(float height) { assign(m_height, height); }
void CapsuleCollider::set_direction(int direction) { assign(m_direction, direction); }

detail::ShapeParams BoxCollider::shape_params() const
{
    detail::ShapeParams p;
    p.kind = detail::ShapeKind::Box;
    // Radius, height and direction keep their defaults, so two boxes' parameters compare equal
    // exactly when their sizes do.
    p.size = m_size;
    return p;
}

detail::ShapeParams SphereCollider::shape_params() const
{
    detail::ShapeParams p;
    p.kind = detail::ShapeKind::Sphere;
    p.radius = m_radius;
    return p;
}

detail::ShapeParams CapsuleCollider::shape_params() const
{
    detail::ShapeParams p;
    p.kind = detail::ShapeKind::Capsule;
    p.radius = m_radius;
    // Passed on with the caps included: the default height 2.0 and radius 0.5 leave a straight
    // part of 2.0 - 2 * 0.5 = 1.0.
    p.height = m_height;
    p.direction = m_direction;
    return p;
}

}

using namespace av;
AV_REGISTER(BoxCollider, property("is_trigger", &Collider::is_trigger, &Collider::set_trigger),
            property("center", &Collider::center, &Collider::set_center),
            property("size", &BoxCollider::size, &BoxCollider::set_size))
AV_REGISTER(SphereCollider, property("is_trigger", &Collider::is_trigger, &Collider::set_trigger),
            property("center", &Collider::center, &Collider::set_center),
            property("radius", &SphereCollider::radius, &SphereCollider::set_radius))
AV_REGISTER(CapsuleCollider, property("is_trigger", &Collider::is_trigger, &Collider::set_trigger),
            property("center", &Collider::center, &Collider::set_center),
            property("radius", &CapsuleCollider::radius, &CapsuleCollider::set_radius),
            property("height", &CapsuleCollider::height, &CapsuleCollider::set_height),
            property("direction", &CapsuleCollider::direction, &CapsuleCollider::set_direction))
