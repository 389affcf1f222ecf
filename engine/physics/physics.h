#pragma once
// Queries of the running physics world, and its process-wide settings.
#include "engine/math/math.h"

namespace av {

class Collider;
class GameObject;
class Rigidbody;

namespace physics {

// Objects on this layer are never hit by ray casts.
inline constexpr int ignore_raycast_layer = 2;

struct Settings {
    bool queries_hit_triggers = true; // whether ray casts meet trigger volumes
};
Settings& settings();

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;
    GameObject* object = nullptr;   // the collider's object
    Rigidbody* rigidbody = nullptr; // the collider's body, or null
};

// The first collider along the ray from origin, within max_distance, on any layer
// but the ignore-ray-cast layer. A collider that contains the origin is not hit:
// rays see surfaces from outside only. Colliders are met where the last physics
// step put them; a collider enabled or disabled since then counts at once.
// Fails (the engine's failure) without a running physics world.
bool raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit* hit = nullptr);

}
}
