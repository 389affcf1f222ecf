#include "traffic/ai_vehicle.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

#include <algorithm>
#include <cstring>

namespace {

// A component the car's own object must carry; its absence is the engine's failure.
template <class T> T& own(const av::GameObject& o) { return av::Ref<T>(o.get_component<T>()).checked(); }

}

void AIVehicle::start()
{
    hornSound.reset(sensorStartPosition->get_component<av::AudioSource>());
    rotationDamping = static_cast<float>(maxVelocity) / 80.0f * 5.0f;
    length = static_cast<float>(std::clamp(maxVelocity / 10, 4, 5));
    nextVelocity = maxVelocity;
    const int delay = av::random::range_int(3, 8);
    invoke_repeating("CheckDistance", &AIVehicle::CheckDistance, static_cast<float>(delay), 5.0f);
}

void AIVehicle::update()
{
    if (failed)
        return;
    MoveVehicle();
    Sensors();
    Rotation();
}

void AIVehicle::MoveVehicle()
{
    const float dt = av::time().delta;
    // Braking is fast, speeding up slow; only the target decides which.
    const float factor = nextVelocity != 0 ? dt / 3.0f : dt * 5.0f;
    velocity = av::lerp(velocity, static_cast<float>(nextVelocity), factor);
    // Forward along the car's own axis, as Transform::translate goes.
    const av::Vec3 step = m_step([](const av::Quat& r, const av::Vec3& d) { return r * d; }, transform().rotation(),
                                 av::Vec3{0.0f, 0.0f, velocity / 3.6f * dt});
    transform().set_position(transform().position() + step);
}

void AIVehicle::Sensors()
{
    const av::Vec3 origin = sensorStartPosition->transform.position_once();
    const RayDirections& rays = m_rays(ray_directions, transform().rotation());
    bool hit = av::physics::raycast(origin, rays.forward, length);
    if (!hit)
        hit = av::physics::raycast(origin, rays.left, length);
    if (!hit)
        hit = av::physics::raycast(origin, rays.right, length);
    nextVelocity = hit ? 0 : maxVelocity;
}

AIVehicle::RayDirections AIVehicle::ray_directions(const av::Quat& rotation)
{
    const av::Vec3 forward = rotation * av::world_forward;
    const av::Vec3 up = rotation * av::world_up;
    // The side rays turn 22 degrees either way about the car's up. Upright on level
    // ground, as a car mostly is, that up is the world's, bit for bit, and so are the
    // two turns, worked out once.
    static const av::Quat left = av::angle_axis(22.0f, av::world_up), right = av::angle_axis(-22.0f, av::world_up);
    const bool world_up = std::memcmp(&up, &av::world_up, sizeof up) == 0;
    return {forward, (world_up ? left : av::angle_axis(22.0f, up)) * forward, (world_up ? right : av::angle_axis(-22.0f, up)) * forward};
}

void AIVehicle::Rotation()
{
    const float dt = av::time().delta;
    const av::Vec3 toward = LookAt->transform.position() - transform().position();
    const av::Quat target = m_facing(toward, av::world_up);
    // A cruising speed that is not positive would divide by zero: such a car keeps
    // its heading.
    const float share = maxVelocity > 0 ? velocity / static_cast<float>(maxVelocity) : 0.0f;
    const float t = dt * (rotationDamping * share);
    transform().set_rotation(m_turning(av::slerp, transform().rotation(), target, t));
    // The wheels all turn by the same angle about their own x axes: one turn for all.
    // Having started alike, they keep one rotation, whose turned value is worked out
    // once for all of them that hold it.
    // The world's right axis is of unit length already: angle_axis would normalise
    // it into the same bits.
    const av::Quat turn = m_wheel_turn([](float degrees) { return glm::angleAxis(glm::radians(degrees), av::world_right); },
                                       velocity * 15.0f * dt);
    av::Quat held, turned;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        av::Transform& wheel = wheels[i]->transform;
        if (i == 0 || std::memcmp(&wheel.local_rotation(), &held, sizeof held) != 0) {
            held = wheel.local_rotation();
            turned = glm::normalize(held * turn);
        }
        wheel.set_local_rotation(turned);
    }
}

void AIVehicle::CheckDistance()
{
    if (!hornSound->is_playing() && velocity == 0.0f && !failed) {
        if (av::random::range_int(0, 10) <= 2)
            hornSound->play();
    }
    // Also while broken down: a car left far behind goes either way.
    if (av::distance(player->transform.position(), transform().position()) > static_cast<float>(distanceToDestroy))
        av::world().destroy(game_object());
}

void AIVehicle::on_collision_enter(const av::Collision& collision)
{
    if (failed)
        return;
    if (av::Ref<av::GameObject>(collision.other_object)->compare_tag("Jogador"))
        return;
    own<av::Rigidbody>(game_object()).set_kinematic(false);
    own<av::AudioSource>(game_object()).stop();
    failed = true;
    start_routine("Broken", Broken());
}

// Speed and target speed are kept through the breakdown: the car drives on at the
// speed it had, and steering brings it upright and back on course.
av::Routine AIVehicle::Broken()
{
    co_await av::wait_seconds(7.0f);
    own<av::Rigidbody>(game_object()).set_kinematic(true);
    own<av::AudioSource>(game_object()).play();
    failed = false;
}

AV_REGISTER(AIVehicle, av::field("LookAt", &AIVehicle::LookAt), av::field("distanceToDestroy", &AIVehicle::distanceToDestroy),
            av::field("maxVelocity", &AIVehicle::maxVelocity), av::field("velocity", &AIVehicle::velocity),
            av::field("nextVelocity", &AIVehicle::nextVelocity), av::field("player", &AIVehicle::player),
            av::field("failed", &AIVehicle::failed), av::field("rotationDamping", &AIVehicle::rotationDamping),
            av::field("length", &AIVehicle::length), av::field("sensorStartPosition", &AIVehicle::sensorStartPosition),
            av::field("hornSound", &AIVehicle::hornSound), av::field("wheels", &AIVehicle::wheels))
