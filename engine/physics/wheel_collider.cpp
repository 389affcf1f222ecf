/*
 * Finds the ground under a wheel by casting one ray from the suspension's mount down the object's
 * own axis, and derives contact directions and a drawn pose from it. get_ground_hit does the cast;
 * is_grounded and get_world_pose call it afresh each time, so nothing is cached between calls. The
 * field tuples and the registration at the end list the settings by name, without the driving's
 * inputs or rpm.
 */
#include "engine/physics/wheel_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/registry.h"

namespace av {

auto JointSpring::fields()
{
    return std::make_tuple(field("spring", &JointSpring::spring), field("damper", &JointSpring::damper),
                           field("target_position", &JointSpring::target_position));
}

auto WheelFrictionCurve::fields()
{
    return std::make_tuple(field("extremum_slip", &WheelFrictionCurve::extremum_slip),
                           field("extremum_value", &WheelFrictionCurve::extremum_value),
                           field("asymptote_slip", &WheelFrictionCurve::asymptote_slip),
                           field("asymptote_value", &WheelFrictionCurve::asymptote_value),
                           field("stiffness", &WheelFrictionCurve::stiffness));
}

bool WheelCollider::get_ground_hit(WheelHit& hit) const
{
    PhysicsWorld* physics = PhysicsWorld::find();
    if (!physics || !is_active_and_enabled())
        return false;
    const Vec3 mount = transform().transform_point(center());
    const Vec3 down = -transform().up();
    // The ray reaches the tyre's lowest point at full extension: with the defaults, 0.3 + 0.5 =
    // 0.8 from the mount. A negative suspension distance counts as 0.
    physics::RaycastHit ray;
    // The ground never includes trigger volumes nor the car itself.
    if (!physics->raycast(mount, down, std::max(0.0f, suspension_distance) + radius, &ray, attached_rigidbody(), false))
        return false;
    // Also resets force and slips, so none survive from an earlier hit. A miss leaves the caller's
    // hit untouched.
    hit = WheelHit{};
    hit.point = ray.point;
    hit.normal = ray.normal;
    hit.distance = ray.distance;
    hit.collider = ray.collider;
    const Vec3 heading = transform().rotation() * angle_axis(steer_angle, world_up) * world_forward;
    // Drops the part of the heading along the normal. A heading parallel to the normal leaves
    // almost nothing to normalize, so the raw heading is used then.
    const Vec3 along = heading - hit.normal * glm::dot(heading, hit.normal);
    hit.forward_dir = glm::length(along) > 1e-6f ? glm::normalize(along) : heading;
    hit.sideways_dir = glm::cross(hit.normal, hit.forward_dir);
    return true;
}

bool WheelCollider::is_grounded() const
{
    WheelHit hit;
    return get_ground_hit(hit);
}

void WheelCollider::get_world_pose(Vec3& position, Quat& rotation) const
{
    const Vec3 mount = transform().transform_point(center());
    const Vec3 down = -transform().up();
    float travel = std::max(0.0f, suspension_distance);
    // The ray ends at the ground, one radius beyond the centre: a distance of 0.6 with radius 0.5
    // gives a travel of 0.1. Ground nearer than the radius gives 0.
    if (WheelHit hit; get_ground_hit(hit))
        travel = clamp(hit.distance - radius, 0.0f, travel);
    position = mount + down * travel;
    rotation = transform().rotation() * angle_axis(steer_angle, world_up);
}

}

using namespace av;
AV_REGISTER(WheelCollider, property("center", &Collider::center, &Collider::set_center), field("radius", &WheelCollider::radius),
            field("suspension_distance", &WheelCollider::suspension_distance), field("mass", &WheelCollider::mass),
            field("wheel_damping_rate", &WheelCollider::wheel_damping_rate),
            field("force_app_point_distance", &WheelCollider::force_app_point_distance),
            field("suspension_spring", &WheelCollider::suspension_spring),
            field("forward_friction", &WheelCollider::forward_friction),
            field("sideways_friction", &WheelCollider::sideways_friction))
