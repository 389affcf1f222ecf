/*
 * Keeps a smoothed heading of the target and an orbit offset, and turns both into this object's
 * pose. update() applies the orbit keys, fades the orbit after a pause, eases the heading and then
 * calls place(), which limits the pitch and writes the transform. orbit() changes only the angles,
 * so a drag shows at the next place().
 */
#include "engine/vehicle/follow_camera.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

#include <cmath>

namespace av {

namespace {
// An angle in degrees brought into (-180, 180].
float wrap(float degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f)
        degrees -= 360.0f;
    else if (degrees <= -180.0f)
        degrees += 360.0f;
    return degrees;
}

// The heading of a forward vector about the world's up axis: 0 along z, 90 along x.
bool heading_of(const Vec3& forward, float& degrees)
{
    if (forward.x * forward.x + forward.z * forward.z < 1e-6f)
        return false; // pointing straight up or down: no heading
    degrees = glm::degrees(std::atan2(forward.x, forward.z));
    return true;
}
}

void FollowCamera::orbit(float dx, float dy)
{
    // Wrapping holds the yaw within half a turn, so recentering unwinds it by the shorter side:
    // 200 degrees is kept as -160.
    orbit_yaw = wrap(orbit_yaw + dx * mouse_sensitivity);
    orbit_pitch += dy * mouse_sensitivity;
    m_idle = 0.0f;
}

void FollowCamera::snap()
{
    heading_of(target->transform.forward(), m_heading);
    place();
}

void FollowCamera::start() { snap(); }

void FollowCamera::update()
{
    const float dt = time().delta;
    const Keyboard& k = keyboard();
    const float keys = (k.key(orbit_right_key) ? 1.0f : 0.0f) - (k.key(orbit_left_key) ? 1.0f : 0.0f);
    if (keys != 0.0f) {
        orbit_yaw = wrap(orbit_yaw + keys * orbit_speed * dt);
        m_idle = 0.0f;
    } else {
        m_idle += dt;
    }
    if (recenter_delay >= 0.0f && m_idle >= recenter_delay) {
        // The decay is exponential, so it does not depend on the frame rate: at 1.5 per second
        // about 22% of the orbit is left after one second.
        const float keep = std::exp(-std::max(0.0f, recenter_rate) * dt);
        orbit_yaw *= keep;
        orbit_pitch *= keep;
    }

    if (float heading; heading_of(target->transform.forward(), heading)) {
        const float catch_up = follow_rate > 0.0f ? 1.0f - std::exp(-follow_rate * dt) : 1.0f;
        // The inner wrap takes the short way round: from 170 to -170 the difference of -340
        // becomes 20.
        m_heading = wrap(m_heading + wrap(heading - m_heading) * catch_up);
    }
    place();
}

void FollowCamera::place()
{
    // The limits hold for the sum: with the default pitch of 12 the orbit's share runs from -17 to
    // 58.
    orbit_pitch = clamp(orbit_pitch, min_pitch - pitch, max_pitch - pitch);
    const Quat view = euler(pitch + orbit_pitch, m_heading + orbit_yaw, 0.0f);
    const Vec3 look = target->transform.position() + world_up * look_height;
    transform().set_position_and_rotation(look - view * world_forward * distance, view);
}

}

using namespace av;
AV_REGISTER(FollowCamera, field("target", &FollowCamera::target), field("distance", &FollowCamera::distance),
            field("pitch", &FollowCamera::pitch), field("look_height", &FollowCamera::look_height),
            field("follow_rate", &FollowCamera::follow_rate), field("orbit_speed", &FollowCamera::orbit_speed),
            field("mouse_sensitivity", &FollowCamera::mouse_sensitivity),
            field("min_pitch", &FollowCamera::min_pitch), field("max_pitch", &FollowCamera::max_pitch),
            field("recenter_delay", &FollowCamera::recenter_delay),
            field("recenter_rate", &FollowCamera::recenter_rate),
            field("orbit_left_key", &FollowCamera::orbit_left_key),
            field("orbit_right_key", &FollowCamera::orbit_right_key))
