#pragma once
// Vectors and orientations with the game's conventions: a left-handed frame (x right,
// y up, z forward), angles in degrees, Euler angles applied z, then x, then y, and
// interpolations whose factor is clamped to [0, 1].
#include "engine/math/last_answer.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace av {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline const Vec3 world_up{0.0f, 1.0f, 0.0f};
inline const Vec3 world_forward{0.0f, 0.0f, 1.0f};
inline const Vec3 world_right{1.0f, 0.0f, 0.0f};
inline const Quat identity_rotation{1.0f, 0.0f, 0.0f, 0.0f};

float clamp(float value, float lo, float hi);
float clamp01(float value);
float lerp(float a, float b, float t);                 // t clamped to [0, 1]
float move_towards(float from, float to, float step);  // by at most step (not above 0: straight to `to`)
float distance(const Vec3& a, const Vec3& b);

Quat euler(const Vec3& degrees);                       // z, then x, then y
Quat euler(float x, float y, float z);
Vec3 to_euler(const Quat& q);                          // degrees in [0, 360), the inverse of euler()
Quat angle_axis(float degrees, const Vec3& axis);
Quat look_rotation(const Vec3& forward, const Vec3& up = world_up); // identity for a zero vector
Quat nlerp(const Quat& from, const Quat& to, float t); // shortest way, normalised, t clamped
Quat slerp(const Quat& from, const Quat& to, float t); // shortest way, t clamped
float angle_between(const Quat& a, const Quat& b);     // degrees

// look_rotation() for a caller that asks for the same direction again and again:
// the last rotation is kept with its direction made of unit length (see LastAnswer).
class LookRotationMemo {
public:
    Quat operator()(const Vec3& forward, const Vec3& up = world_up);

private:
    LastAnswer<Quat, Vec3, Vec3> m_facing;
};
// No component infinite or NaN; inline, for every setter of a transform asks.
inline bool is_finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool is_finite(const Quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

}
