// Ray casts against the physics world.
#include "engine/physics/physics_impl.h"

#include <cmath>

namespace av {

using namespace detail;

namespace {
// Longer rays are cut to this length; Bullet's single precision does not reach further.
constexpr float longest_ray = 1e6f;

// The closest hit among the colliders that the ray may meet: not on the ignore
// layer, not a trigger unless asked, not of the ignored body. A body's compound is
// let through the broadphase whole and judged child by child.
struct ClosestHit final : btCollisionWorld::RayResultCallback {
    const BodyRecord* ignore = nullptr;
    ColliderRecord* collider = nullptr;
    btVector3 normal{0, 0, 0};

    static bool may_hit(const ColliderRecord* c)
    {
        return c && c->collider->game_object().layer != physics::ignore_raycast_layer;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        if (!RayResultCallback::needsCollision(proxy))
            return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == OwnerBody)
            return !ignore || static_cast<const BodyRecord*>(o->getUserPointer()) != ignore;
        auto* c = static_cast<const ColliderRecord*>(o->getUserPointer());
        return (!ignore || c->body != ignore) && may_hit(c);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override
    {
        const btCollisionObject* o = r.m_collisionObject;
        ColliderRecord* c;
        if (o->getUserIndex() == OwnerBody) {
            auto* b = static_cast<BodyRecord*>(o->getUserPointer());
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            c = child >= 0 && static_cast<std::size_t>(child) < b->solids.size() ? b->solids[child] : nullptr;
        } else {
            c = static_cast<ColliderRecord*>(o->getUserPointer());
        }
        if (!may_hit(c))
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = o;
        collider = c;
        normal = normal_in_world ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};
}

physics::Settings& physics::settings()
{
    static Settings s;
    return s;
}

bool physics::raycast(const Vec3& origin, const Vec3& direction, float max_distance, RaycastHit* hit)
{
    return PhysicsWorld::current().raycast(origin, direction, max_distance, hit, nullptr,
                                           settings().queries_hit_triggers);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance, physics::RaycastHit* hit,
                           const Rigidbody* ignore, bool hit_triggers)
{
    const float length = glm::length(direction);
    if (!(length > 0.0f) || !std::isfinite(length) || !(max_distance > 0.0f))
        return false;
    const float reach = std::min(max_distance, longest_ray);
    const Vec3 to = origin + direction * (reach / length);
    m->flush();

    ClosestHit cb;
    cb.ignore = ignore ? ignore->m_record : nullptr;
    cb.m_collisionFilterGroup = FreeGroup; // in every group's mask
    cb.m_collisionFilterMask = hit_triggers ? AllGroups : SolidGroups;
    m->dynamics.rayTest(to_bt(origin), to_bt(to), cb);
    if (!cb.collider)
        return false;
    if (hit) {
        const float fraction = cb.m_closestHitFraction;
        hit->distance = fraction * reach;
        hit->point = origin + (to - origin) * fraction;
        hit->normal = glm::normalize(to_vec(cb.normal));
        hit->collider = cb.collider->collider;
        hit->object = &hit->collider->game_object();
        hit->rigidbody = cb.collider->body ? cb.collider->body->rigidbody : nullptr;
    }
    return true;
}

}
