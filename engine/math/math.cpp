#include "engine/math/math.h"

#include <algorithm>
#include <cmath>

namespace av {

float clamp(float value, float lo, float hi) { return std::max(lo, std::min(hi, value)); }
float clamp01(float value) { return clamp(value, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float move_towards(float from, float to, float step)
{
    if (!(step > 0.0f))
        return to;
    return from < to ? std::min(from + step, to) : std::max(from - step, to);
}
float distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

Quat angle_axis(float degrees, const Vec3& axis)
{
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat euler(const Vec3& d)
{
    // Applied to a vector: first about z, then about x, then about y.
    return angle_axis(d.y, world_up) * angle_axis(d.x, world_right) * angle_axis(d.z, world_forward);
}

Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }

Vec3 to_euler(const Quat& q)
{
    // Decomposes R = Ry * Rx * Rz. Row 1 of R holds (cos x sin z, cos x cos z, -sin x).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    const float sin_x = -m[2][1];
    float x, y, z;
    if (std::abs(sin_x) < 0.99999f) {
        x = std::asin(clamp(sin_x, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold z into y.
        x = sin_x > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float radians) {
        float d = std::fmod(glm::degrees(radians), 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 360.0f) d -= 360.0f;
        return d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

namespace {
// The rotation that turns forward (z) to f, of unit length, with y as near up as it goes.
Quat facing(const Vec3& f, const Vec3& up)
{
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward is parallel to up: any right vector perpendicular to it will do.
        r = glm::cross(Vec3{0, 0, 1}, f);
        if (glm::length(r) < 1e-6f)
            r = glm::cross(Vec3{1, 0, 0}, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// forward made of unit length, false for one too short to point anywhere.
bool unit_direction(const Vec3& forward, Vec3& f)
{
    const float len = glm::length(forward);
    if (!(len > 1e-6f))
        return false;
    f = forward / len;
    return true;
}
}

Quat look_rotation(const Vec3& forward, const Vec3& up)
{
    Vec3 f;
    return unit_direction(forward, f) ? facing(f, up) : identity_rotation;
}

Quat LookRotationMemo::operator()(const Vec3& forward, const Vec3& up)
{
    Vec3 f;
    return unit_direction(forward, f) ? m_facing(facing, f, up) : identity_rotation;
}

Quat nlerp(const Quat& from, const Quat& to, float t)
{
    t = clamp01(t);
    const Quat target = glm::dot(from, to) < 0.0f ? -to : to;
    return glm::normalize(Quat{from.w + (target.w - from.w) * t, from.x + (target.x - from.x) * t,
                               from.y + (target.y - from.y) * t, from.z + (target.z - from.z) * t});
}

// glm::slerp's steps with its dot product taken once: turned the short way, the
// target's dot product is the first one's negation, bit for bit.
Quat slerp(const Quat& from, const Quat& to, float t)
{
    t = clamp01(t);
    float cos_angle = glm::dot(from, to);
    Quat target = to;
    if (cos_angle < 0.0f) {
        target = -to;
        cos_angle = -cos_angle;
    }
    if (cos_angle > 1.0f - glm::epsilon<float>())
        return glm::normalize(Quat(glm::mix(from.w, target.w, t), glm::mix(from.x, target.x, t), glm::mix(from.y, target.y, t),
                                   glm::mix(from.z, target.z, t)));
    const float angle = std::acos(cos_angle);
    return glm::normalize((std::sin((1.0f - t) * angle) * from + std::sin(t * angle) * target) / std::sin(angle));
}

float angle_between(const Quat& a, const Quat& b)
{
    // atan2 keeps its precision for small angles, where acos of the dot product does not.
    const Quat d = glm::conjugate(a) * b;
    return glm::degrees(2.0f * std::atan2(glm::length(Vec3(d.x, d.y, d.z)), std::abs(d.w)));
}

}
