#pragma once
// Colliders: the shapes that the physics world simulates, detects and casts rays
// against. A collider on an object, or on any of its descendants, belongs to the
// nearest Rigidbody found on that object or above it: the body moves as one with
// all of its colliders. A collider without a body above it is static.
//
// A collider takes part while it is enabled on an active object. Disabling it,
// deactivating its object (or an ancestor) or destroying it inside a trigger volume
// sends the trigger leave at once, from inside that call.
#include "engine/core/object.h"
#include "engine/math/math.h"

#include <array>
#include <cstdint>

namespace av {

class Rigidbody;

namespace detail {
struct ColliderRecord;

enum class ShapeKind : std::uint8_t { None, Box, Sphere, Capsule };

// What a collider's Bullet shape is built from, before the object's scale.
struct ShapeParams {
    ShapeKind kind = ShapeKind::None;
    Vec3 size{0.0f};     // box: full size
    float radius = 0.0f; // sphere, capsule
    float height = 0.0f; // capsule: total height, caps included
    int direction = 1;   // capsule: 0 x, 1 y, 2 z
    bool operator==(const ShapeParams&) const = default;
};
}

// A collider's shape and trigger flag are behind setters, so that the physics hears
// of a change: a collider that nothing changed costs the physics nothing per step.
class Collider : public Component {
public:
    static const char* type_name() { return "Collider"; }

    // A trigger volume reports overlaps and never pushes anything.
    bool is_trigger() const { return m_trigger; }
    void set_trigger(bool trigger);
    // In the object's own space, before its scale.
    Vec3 center() const { return m_center; }
    void set_center(Vec3 center);

    // The enabled Rigidbody on this object or the nearest ancestor with one, or null.
    Rigidbody* attached_rigidbody() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    virtual detail::ShapeParams shape_params() const = 0;

protected:
    // Sets a field of the shape, the trigger flag or the centre, and tells the
    // physics, unless the field holds that value already.
    template <class T> void assign(T& field, const T& value)
    {
        if (field != value) {
            field = value;
            changed();
        }
    }

private:
    friend class PhysicsWorld;
    void changed();
    detail::ColliderRecord* m_record = nullptr;
    bool m_trigger = false;
    Vec3 m_center{0.0f};
};

class BoxCollider final : public Collider {
    AV_COMPONENT(BoxCollider)
public:
    Vec3 size() const { return m_size; } // full size
    void set_size(Vec3 size);

    detail::ShapeParams shape_params() const override;

private:
    Vec3 m_size{1.0f};
};

class SphereCollider final : public Collider {
    AV_COMPONENT(SphereCollider)
public:
    float radius() const { return m_radius; } // scaled by the largest axis of the object's scale
    void set_radius(float radius);

    detail::ShapeParams shape_params() const override;

private:
    float m_radius = 0.5f;
};

class CapsuleCollider final : public Collider {
    AV_COMPONENT(CapsuleCollider)
public:
    float radius() const { return m_radius; }
    void set_radius(float radius);
    float height() const { return m_height; } // end to end; below twice the radius the capsule is a sphere
    void set_height(float height);
    int direction() const { return m_direction; } // the long axis: 0 x, 1 y, 2 z
    void set_direction(int direction);

    detail::ShapeParams shape_params() const override;

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

// A point where two colliders touch, as the receiving party sees it.
struct ContactPoint {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};       // from the other party toward this one
    float separation = 0.0f; // negative while the shapes overlap
    Collider* this_collider = nullptr;
    Collider* other_collider = nullptr;
};

// A collision that started in the last physics step, as one party sees it.
struct Collision {
    // The other party's body object where it has a body, else its collider's object.
    GameObject* other_object = nullptr;
    Collider* other_collider = nullptr;     // the other party's collider that touched
    Rigidbody* other_rigidbody = nullptr;   // null for a static collider
    Collider* this_collider = nullptr;      // this party's collider that touched
    Vec3 relative_velocity{0.0f};           // the other party's velocity minus this one's, before the step
    std::array<ContactPoint, 4> contacts{};
    int contact_count = 0;
};

}
