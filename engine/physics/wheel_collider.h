#pragma once
// A wheel of a raycast vehicle: a suspension that hangs from `center` along the
// object's down axis, a wheel of `radius` at its end, and the tyre's friction. The
// wheel has no shape of its own in the physics world (other bodies do not hit
// it); it finds the ground with a ray that ignores its own body. The vehicle's
// driving reads and writes these values at every physics step.
#include "engine/physics/collider.h"

namespace av {

// The suspension's spring: force per metre of compression, damping per metre per
// second, and the rest position as a fraction of the suspension distance (0 fully
// extended, 1 fully compressed).
struct JointSpring {
    float spring = 35000.0f;
    float damper = 4500.0f;
    float target_position = 0.5f;

    static auto fields(); // in wheel_collider.cpp, for the scene description
};

// Tyre grip against slip: rises to the extremum, then falls to the asymptote.
struct WheelFrictionCurve {
    float extremum_slip = 0.4f;
    float extremum_value = 1.0f;
    float asymptote_slip = 0.8f;
    float asymptote_value = 0.5f;
    float stiffness = 1.0f;

    static auto fields();
};

// Where the wheel's ray meets the ground.
struct WheelHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f; // from the suspension's mount (the wheel's centre at full compression)
    Collider* collider = nullptr;
    Vec3 forward_dir{0.0f};  // the wheel's rolling direction along the ground
    Vec3 sideways_dir{0.0f};
    // Written by the vehicle's driving when it runs.
    float force = 0.0f;
    float forward_slip = 0.0f;
    float sideways_slip = 0.0f;
};

class WheelCollider final : public Collider {
    AV_COMPONENT(WheelCollider)
public:
    float radius = 0.5f;
    float suspension_distance = 0.3f; // the suspension's longest extension, in metres
    float mass = 20.0f;
    float wheel_damping_rate = 0.25f;
    float force_app_point_distance = 0.0f;
    JointSpring suspension_spring;
    WheelFrictionCurve forward_friction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sideways_friction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    // Inputs of the driving, set by the vehicle each step.
    float motor_torque = 0.0f;
    float brake_torque = 0.0f;
    float steer_angle = 0.0f; // degrees about the object's up axis
    float rpm = 0.0f;         // written by the driving

    // Casts the suspension's ray now; false without ground within reach or without
    // a physics world.
    bool get_ground_hit(WheelHit& hit) const;
    bool is_grounded() const;
    // The wheel's centre in the world: on the ground where the ray meets it, else at
    // full extension; turned by the steering angle.
    void get_world_pose(Vec3& position, Quat& rotation) const;

    // The wheel is not a shape of the physics world.
    void on_enable() override {}
    void on_disable() override {}
    void on_destroy() override {}
    detail::ShapeParams shape_params() const override { return {}; }
};

}
