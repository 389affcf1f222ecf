#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

namespace av {

Rigidbody* Collider::attached_rigidbody() const
{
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

detail::ShapeParams BoxCollider::shape_params() const
{
    detail::ShapeParams p;
    p.kind = detail::ShapeKind::Box;
    p.size = size;
    return p;
}

detail::ShapeParams SphereCollider::shape_params() const
{
    detail::ShapeParams p;
    p.kind = detail::ShapeKind::Sphere;
    p.radius = radius;
    return p;
}

detail::ShapeParams CapsuleCollider::shape_params() const
{
    detail::ShapeParams p;
    p.kind = detail::ShapeKind::Capsule;
    p.radius = radius;
    p.height = height;
    p.direction = direction;
    return p;
}

}

using namespace av;
AV_REGISTER(BoxCollider, field("is_trigger", &Collider::is_trigger), field("center", &Collider::center),
            field("size", &BoxCollider::size))
AV_REGISTER(SphereCollider, field("is_trigger", &Collider::is_trigger), field("center", &Collider::center),
            field("radius", &SphereCollider::radius))
AV_REGISTER(CapsuleCollider, field("is_trigger", &Collider::is_trigger), field("center", &Collider::center),
            field("radius", &CapsuleCollider::radius), field("height", &CapsuleCollider::height),
            field("direction", &CapsuleCollider::direction))
