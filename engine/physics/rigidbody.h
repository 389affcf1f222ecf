#pragma once
// A physics body: the colliders on its object and below it move as one.
//
// A free body is moved by gravity, forces and contacts, and the physics step
// writes its pose back to the object's transform. A kinematic body is moved only
// by code, through its transform; it pushes free bodies, takes no push itself,
// and meets static colliders and other kinematic bodies only through trigger
// volumes. Code may also move a free body through its transform: that teleports it.
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace av {

namespace detail {
struct BodyRecord;
}

enum class ForceMode {
    Force,          // newtons, over the next physics step
    Acceleration,   // metres per second squared, mass ignored
    Impulse,        // newton seconds, at once
    VelocityChange, // metres per second, at once, mass ignored
};

class Rigidbody final : public Component {
    AV_COMPONENT(Rigidbody)
public:
    float mass = 1.0f;           // kilograms; a free body never weighs less than 0.0001
    float drag = 0.0f;           // linear damping, fraction of velocity lost per second
    float angular_drag = 0.05f;
    bool use_gravity = true;
    // Read at every physics step; set_kinematic applies a change before the next
    // query as well.
    bool is_kinematic = false;

    void set_kinematic(bool kinematic);

    // Metres per second. A kinematic body reports the velocity of its last move by
    // code and ignores writes.
    Vec3 velocity() const;
    void set_velocity(const Vec3& velocity);
    // Radians per second about each world axis.
    Vec3 angular_velocity() const;
    void set_angular_velocity(const Vec3& velocity);

    // Forces act on free bodies only and last for the next physics step.
    void add_force(const Vec3& force, ForceMode mode = ForceMode::Force);
    void add_force_at_position(const Vec3& force, const Vec3& world_point, ForceMode mode = ForceMode::Force);

    // True while the body takes part in a running physics world.
    bool simulated() const { return m_record != nullptr; }

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    friend class PhysicsWorld;
    friend struct BulletAccess;
    detail::BodyRecord* m_record = nullptr;
    // Kept while the body is not simulated and applied when it is.
    Vec3 m_velocity{0.0f};
    Vec3 m_angular_velocity{0.0f};
};

}
