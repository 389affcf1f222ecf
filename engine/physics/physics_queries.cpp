// Ray casts against the physics world.
#include "engine/physics/physics_impl.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
        if (proxy->m_uniqueId == parked_proxy)
            return !ignore || static_cast<const BodyRecord*>(proxy->m_clientObject) != ignore;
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
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            c = solid(*static_cast<const BodyRecord*>(o->getUserPointer()), child);
        } else {
            c = static_cast<ColliderRecord*>(o->getUserPointer());
        }
        return hit(c, r.m_hitFraction, normal_in_world ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    }

    static ColliderRecord* solid(const BodyRecord& b, int child)
    {
        return child >= 0 && static_cast<std::size_t>(child) < b.solids.size() ? b.solids[child] : nullptr;
    }
    btScalar hit(ColliderRecord* c, btScalar fraction, const btVector3& normal_in_world)
    {
        if (!may_hit(c))
            return m_closestHitFraction;
        m_closestHitFraction = fraction;
        collider = c;
        normal = normal_in_world;
        return fraction;
    }
};

// Passes a compound child's hits on with the child's index, as Bullet does.
struct ChildHits final : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback* outer = nullptr;
    int child = 0;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override
    {
        btCollisionWorld::LocalShapeInfo info{-1, child};
        r.m_localShapeInfo = &info;
        const btScalar f = outer->addSingleResult(r, normal_in_world);
        m_closestHitFraction = outer->m_closestHitFraction;
        return f;
    }
};

// The ray between two points against the shapes of the objects in its way. Bullet
// meets a convex shape by iterating towards it, which on a wide, flat box (a town's
// ground) misses the box or errs by centimetres; boxes are met exactly here, by the
// slabs between their faces, and other shapes as Bullet meets them.
struct RayWalk final : btBroadphaseRayCallback {
    btVector3 from, to;
    btTransform from_pose, to_pose;
    ClosestHit* hits = nullptr;
    const std::vector<ParkedBody>* parked = nullptr;

    RayWalk(const btVector3& a, const btVector3& b, ClosestHit& cb, const std::vector<ParkedBody>& parked_bodies)
        : from(a), to(b), hits(&cb), parked(&parked_bodies)
    {
        from_pose.setIdentity();
        from_pose.setOrigin(a);
        to_pose.setIdentity();
        to_pose.setOrigin(b);
        // What Bullet's broadphase expects of a ray, as its own ray test sets it.
        const btVector3 dir = (b - a).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(b - a);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        if (hits->m_closestHitFraction == 0)
            return false;
        if (!hits->needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
            return true;
        if (proxy->m_uniqueId == parked_proxy) {
            // A body out of Bullet: its box as its compound's only child.
            const auto& b = *static_cast<const BodyRecord*>(proxy->m_clientObject);
            const SideBox& box = (*parked)[b.parked_slot].box;
            btVector3 normal;
            if (const btScalar f = enters(box.half, box.pose, normal); f >= 0)
                hits->hit(ClosestHit::solid(b, 0), f, normal);
            return true;
        }
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        shape(o, o->getCollisionShape(), o->getWorldTransform(), -1);
        return true;
    }

    void shape(btCollisionObject* o, const btCollisionShape* s, const btTransform& pose, int child)
    {
        if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
            auto* compound = static_cast<const btCompoundShape*>(s);
            for (int i = 0; i < compound->getNumChildShapes(); ++i)
                shape(o, compound->getChildShape(i), pose * compound->getChildTransform(i), i);
            return;
        }
        if (s->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            box(o, static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin(), pose, child);
            return;
        }
        if (child < 0) {
            btCollisionWorld::rayTestSingle(from_pose, to_pose, o, s, pose, *hits);
            return;
        }
        ChildHits child_hits;
        child_hits.outer = hits;
        child_hits.child = child;
        child_hits.m_closestHitFraction = hits->m_closestHitFraction;
        btCollisionWorld::rayTestSingle(from_pose, to_pose, o, s, pose, child_hits);
    }

    void box(btCollisionObject* o, const btVector3& half, const btTransform& pose, int child)
    {
        btVector3 normal;
        const btScalar enter = enters(half, pose, normal);
        if (enter < 0)
            return;
        btCollisionWorld::LocalShapeInfo info{-1, child};
        btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, enter);
        hits->addSingleResult(r, true);
    }

    // Where the ray enters the box before the closest hit so far, with the face's
    // normal in the world; -1 if it does not, or starts inside the box, which it then
    // does not meet.
    btScalar enters(const btVector3& half, const btTransform& pose, btVector3& normal_in_world) const
    {
        const btTransform to_local = pose.inverse();
        const btVector3 a = to_local * from, d = to_local * to - a;
        btScalar enter = 0, leave = hits->m_closestHitFraction;
        int face = -1;
        for (int i = 0; i < 3; ++i) {
            if (d[i] == 0) {
                if (a[i] < -half[i] || a[i] > half[i])
                    return -1;
                continue;
            }
            btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
            if (t0 > t1)
                std::swap(t0, t1);
            if (t0 >= enter) {
                enter = t0;
                face = i;
            }
            leave = std::min(leave, t1);
            if (enter > leave)
                return -1;
        }
        if (face < 0)
            return -1; // the start lies inside
        btVector3 normal(0, 0, 0);
        normal[face] = d[face] > 0 ? -1 : 1;
        normal_in_world = pose.getBasis() * normal;
        return enter;
    }

    // Whether the ray crosses a box of the broadphase, as its own ray test decides.
    bool crosses(const btDbvtVolume& v) const
    {
        const btVector3 bounds[2] = {v.Mins(), v.Maxs()};
        btScalar t = 1;
        return btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, t, 0, m_lambda_max);
    }
};

// Calls leaf(node) for each leaf of a tree whose bounds the ray crosses, while
// leaf returns true; false when it stopped.
template <class F> bool walk_tree(const btDbvtNode* root, const RayWalk& ray, std::vector<const btDbvtNode*>& stack, F&& leaf)
{
    if (!root)
        return true;
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        const btDbvtNode* n = stack.back();
        stack.pop_back();
        if (!ray.crosses(n->volume))
            continue;
        if (n->isinternal()) {
            stack.push_back(n->childs[0]);
            stack.push_back(n->childs[1]);
        } else if (!leaf(n)) {
            return false;
        }
    }
    return true;
}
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
    m->prepare_queries();

    ClosestHit cb;
    cb.ignore = ignore ? ignore->m_record : nullptr;
    cb.m_collisionFilterGroup = FreeGroup; // in every group's mask
    cb.m_collisionFilterMask = hit_triggers ? AllGroups : SolidGroups;
    RayWalk walk(to_bt(origin), to_bt(to), cb, m->parked);
    thread_local std::vector<const btDbvtNode*> ray_stack; // kept between casts
    // The broadphase's moving objects (statics that have not settled in its tree of
    // fixed objects yet are met below instead), then the static colliders: the
    // broadphase's tree of fixed objects holds nothing else.
    bool more = true;
    const MovingGrid::Asked movers = m->ray_movers.near(walk.from, walk.to, [&](const btBroadphaseProxy* proxy, const btDbvtVolume& v) {
        return !walk.crosses(v) || (more = walk.process(proxy));
    });
    if (movers == MovingGrid::Asked::TooWide) {
        more = walk_tree(m->broadphase.m_sets[0].m_root, walk, ray_stack, [&](const btDbvtNode* n) {
            const auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == OwnerCollider && static_cast<const ColliderRecord*>(o->getUserPointer())->home == Home::Static)
                return true;
            return walk.process(proxy);
        });
        for (std::size_t i = 0; more && i < m->parked.size(); ++i) {
            const ParkedBody& p = m->parked[i];
            if (walk.crosses(btDbvtVolume::FromMM(p.min, p.max)))
                more = walk.process(&p.body->ray_proxy);
        }
    }
    const auto meet = [&](const ColliderRecord* c) {
        const btBroadphaseProxy* proxy = c->object->getBroadphaseHandle();
        return !walk.crosses(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax)) || (more = walk.process(proxy));
    };
    if (more && m->ray_statics.grid.near(walk.from, walk.to, meet) == RayGrid::Asked::Unknown) {
        for (std::size_t i = 0; more && i < m->ray_statics.huge.size(); ++i)
            meet(m->ray_statics.huge[i]);
        if (more)
            walk_tree(m->ray_statics.tree.m_root, walk, ray_stack, [&](const btDbvtNode* n) {
                return walk.process(static_cast<const ColliderRecord*>(n->data)->object->getBroadphaseHandle());
            });
    }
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
