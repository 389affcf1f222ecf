// Membership of the physics world: colliders and bodies joining, leaving and
// moving between homes (static, or a body's solid or trigger), and the queue of
// them built into Bullet before the next step or query.
#include "engine/physics/physics_impl.h"

#include <algorithm>
#include <cmath>

namespace av {

using namespace detail;

namespace {
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// A Bullet shape for the collider's parameters at the object's scale. Degenerate
// sizes become tiny shapes rather than failures.
ShapePtr make_shape(const ShapeParams& p, const Vec3& object_scale)
{
    constexpr float tiny = 1e-4f;
    const Vec3 s = glm::abs(object_scale);
    switch (p.kind) {
    case ShapeKind::Box: {
        Vec3 half = 0.5f * glm::abs(p.size) * s;
        for (int i = 0; i < 3; ++i)
            half[i] = std::max(finite_or(half[i], tiny), tiny);
        // The margin rounds the box's corners for pairs that are not box against box;
        // small boxes get a smaller one so it never exceeds them.
        return shared_box(to_bt(half), std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
    }
    case ShapeKind::Sphere: {
        const float r = std::abs(p.radius) * std::max({s.x, s.y, s.z});
        return own_shape(new btSphereShape(std::max(finite_or(r, tiny), tiny)));
    }
    case ShapeKind::Capsule: {
        const int axis = p.direction >= 0 && p.direction <= 2 ? p.direction : 1;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float r = std::max(finite_or(std::abs(p.radius) * std::max(s[u], s[v]), tiny), tiny);
        const float h = finite_or(std::abs(p.height) * s[axis], 0.0f);
        const float cylinder = std::max(0.0f, h - 2.0f * r);
        if (axis == 0)
            return own_shape(new btCapsuleShapeX(r, cylinder));
        if (axis == 2)
            return own_shape(new btCapsuleShapeZ(r, cylinder));
        return own_shape(new btCapsuleShape(r, cylinder));
    }
    case ShapeKind::None: break;
    }
    return nullptr;
}

template <class T> void swap_remove(std::vector<std::unique_ptr<T>>& list, T& record, std::unique_ptr<T>* out)
{
    const std::size_t i = record.index;
    if (out)
        *out = std::move(list[i]);
    if (i + 1 != list.size()) {
        list[i] = std::move(list.back());
        list[i]->index = i;
    }
    list.pop_back();
}
}

void PhysicsWorld::Impl::add_collider(Collider& c)
{
    if (c.m_record || c.shape_params().kind == ShapeKind::None)
        return;
    auto rec = std::make_unique<ColliderRecord>();
    rec->collider = &c;
    rec->serial = next_serial++;
    rec->index = colliders.size();
    c.m_record = rec.get();
    queue(*rec);
    colliders.push_back(std::move(rec));
}

void PhysicsWorld::Impl::remove_collider(Collider& c)
{
    ColliderRecord* rec = c.m_record;
    if (!rec)
        return;
    c.m_record = nullptr;
    rec->alive = false;
    leave_pairs_of(*rec);
    if (rec->home == Home::BodySolid) {
        std::erase(rec->body->solids, rec);
        mark_rebuild(*rec->body);
    } else if (rec->home == Home::BodyTrigger) {
        std::erase(rec->body->triggers, rec);
    }
    if (rec->home == Home::Static) {
        ray_statics.remove(*rec);
        trigger_boxes.remove(*rec);
        c.transform().watch_moves(false);
    }
    if (rec->touched)
        std::erase(touched, rec);
    if (rec->object && rec->object->getBroadphaseHandle()) {
        dynamics.removeCollisionObject(rec->object.get());
        ray_movers.invalidate();
    }
    if (rec->queued)
        std::erase(pending, rec);
    std::unique_ptr<ColliderRecord> owned;
    swap_remove(colliders, *rec, &owned);
    retired.push_back(std::move(owned));
    dispatch(); // the leaves, at once
}

void PhysicsWorld::Impl::add_body(Rigidbody& rb)
{
    if (rb.m_record)
        return;
    auto rec = std::make_unique<BodyRecord>();
    rec->rigidbody = &rb;
    rec->serial = next_serial++;
    rec->index = bodies.size();
    rb.m_record = rec.get();
    bodies.push_back(std::move(rec));
    bodies_dirty = true;
    // Colliders below that now belong to this body move in at the next flush.
    for (Collider* c : rb.game_object().get_components_in_children<Collider>())
        if (c->m_record && nearest_body(*c) == rb.m_record)
            detach(*c->m_record);
}

void PhysicsWorld::Impl::remove_body(Rigidbody& rb)
{
    BodyRecord* b = rb.m_record;
    if (!b)
        return;
    if (b->built && !b->rebuild) {
        rb.m_velocity = velocity(*b, false);
        rb.m_angular_velocity = velocity(*b, true);
    }
    take_out(*b);
    for (auto* list : {&b->solids, &b->triggers}) {
        for (ColliderRecord* c : *list) {
            c->object.reset();
            c->home = Home::Pending;
            c->body = nullptr;
            c->child = -1;
            queue(*c);
        }
        list->clear();
    }
    rb.m_record = nullptr;
    swap_remove(bodies, *b, static_cast<std::unique_ptr<BodyRecord>*>(nullptr));
}

BodyRecord* PhysicsWorld::Impl::nearest_body(const Collider& c) const
{
    for (const GameObject* o = &c.game_object(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<const Rigidbody*>(comp.get()); rb && rb->m_record)
                return rb->m_record;
    return nullptr;
}

void PhysicsWorld::Impl::queue(ColliderRecord& c)
{
    if (!c.queued) {
        c.queued = true;
        pending.push_back(&c);
    }
}

// Takes a collider out of Bullet; the next flush builds it again where it belongs.
// Its trigger pairs stay: the next step decides whether they still overlap.
void PhysicsWorld::Impl::detach(ColliderRecord& c)
{
    switch (c.home) {
    case Home::Pending: break;
    case Home::Static:
    case Home::BodyTrigger:
        if (c.home == Home::Static) {
            ray_statics.remove(c);
            trigger_boxes.remove(c);
            c.collider->transform().watch_moves(false);
        }
        if (c.object->getBroadphaseHandle()) {
            dynamics.removeCollisionObject(c.object.get());
            ray_movers.invalidate();
        }
        c.object.reset();
        if (c.home == Home::BodyTrigger)
            std::erase(c.body->triggers, &c);
        break;
    case Home::BodySolid:
        std::erase(c.body->solids, &c);
        mark_rebuild(*c.body);
        break;
    }
    c.home = Home::Pending;
    c.body = nullptr;
    c.child = -1;
    queue(c);
}

// The compound of a body in Bullet refers to its colliders' shapes, so a body whose
// solids change leaves Bullet at once and comes back at the next flush.
void PhysicsWorld::Impl::mark_rebuild(BodyRecord& b)
{
    take_out(b);
    b.rebuild = true;
    bodies_dirty = true;
}

void PhysicsWorld::Impl::take_out(BodyRecord& b)
{
    if (b.parked)
        unpark(b);
    if (b.visiting) {
        std::erase(visiting, &b);
        b.visiting = false;
    }
    if (!b.in_world)
        return;
    dynamics.removeRigidBody(b.body.get());
    for (ColliderRecord* t : b.triggers)
        if (t->object && t->object->getBroadphaseHandle())
            dynamics.removeCollisionObject(t->object.get());
    b.in_world = false;
    ray_movers.invalidate();
}

void PhysicsWorld::Impl::flush()
{
    if (!pending.empty() || bodies_dirty)
        ray_movers.invalidate();
    if (!pending.empty()) {
        // Materialising never queues, so the list stays as it is while it is walked.
        for (ColliderRecord* c : pending) {
            c->queued = false;
            if (!materialise(*c))
                unposed.push_back(c);
        }
        pending.clear();
    }
    if (bodies_dirty) {
        bodies_dirty = false;
        for (auto& b : bodies)
            if (b->rebuild && !rebuild(*b))
                bodies_unposed = true;
    }
    // A tree grown one insertion at a time comes out deep and overlapping after a
    // load or a large spawn, which every ray pays for: once many statics joined, it
    // is built again whole.
    if (ray_statics.joined >= optimise_threshold &&
        ray_statics.joined * 8 >= ray_statics.huge.size() + static_cast<std::size_t>(ray_statics.tree.m_leaves)) {
        ray_statics.tree.optimizeTopDown();
        ray_statics.joined = 0;
    }
    if (ray_statics.grid.stale())
        ray_statics.grid.build(ray_statics.tree, ray_statics.huge);
}

// Everything in Bullet as ray casts find it, before the first of them.
void PhysicsWorld::Impl::prepare_queries()
{
    flush();
    if (ray_movers.stale())
        build_ray_movers();
}

void PhysicsWorld::Impl::build_ray_movers()
{
    for (ParkedBody& p : parked)
        if (p.ray_moved) {
            p.ray_moved = false;
            ray_movers.move(&p.body->ray_proxy, p.min, p.max, p.ray_cells);
        }
    ray_movers.update(
        broadphase.m_sets[0],
        [](const btBroadphaseProxy* proxy) {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o->getUserIndex() != OwnerCollider || static_cast<const ColliderRecord*>(o->getUserPointer())->home != Home::Static;
        },
        [&](auto&& add) {
            for (ParkedBody& p : parked)
                add(&p.body->ray_proxy, p.min, p.max, p.ray_cells);
        });
}

bool PhysicsWorld::Impl::materialise(ColliderRecord& c)
{
    Collider& col = *c.collider;
    GameObject& o = col.game_object();
    BodyRecord* body = nearest_body(col);
    const Vec3 scale = o.transform.lossy_scale();
    // A static collider's pose in the world; a body's, relative to the body.
    const btTransform pose = body ? world_pose(body->rigidbody->game_object()).inverse() * collider_pose(col) : collider_pose(col);
    if (refuse_pose(c.refused, o, pose, scale))
        return false;
    c.trigger = col.is_trigger();
    c.params = col.shape_params();
    c.scale = scale;
    c.shape = make_shape(c.params, c.scale);
    c.body = body;
    if (c.body) {
        GameObject& body_object = c.body->rigidbody->game_object();
        c.local = pose;
        c.chain.capture(o, &body_object);
        if (c.trigger) {
            c.home = Home::BodyTrigger;
            c.object = std::make_unique<btCollisionObject>();
            c.object->setCollisionShape(c.shape.get());
            c.body->triggers.push_back(&c);
            if (c.body->in_world)
                add_trigger_object(c);
            else if (c.body->parked)
                mark_rebuild(*c.body); // a body with triggers stays in Bullet
        } else {
            c.home = Home::BodySolid;
            c.body->solids.push_back(&c);
            mark_rebuild(*c.body);
        }
    } else {
        c.home = Home::Static;
        c.chain.capture(o, nullptr);
        o.transform.watch_moves(true);
        c.object = std::make_unique<btCollisionObject>();
        btCollisionObject& co = *c.object;
        co.setCollisionShape(c.shape.get());
        co.setUserPointer(&c);
        co.setUserIndex(OwnerCollider);
        co.setWorldTransform(pose);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        co.setCollisionFlags(flags);
        co.setActivationState(ISLAND_SLEEPING);
        const int group = c.trigger ? StaticTriggerGroup : StaticGroup;
        dynamics.addCollisionObject(&co, group, group_mask(group));
        c.joined = next_joined++;
        ray_statics.insert(c);
        if (c.trigger)
            trigger_boxes.insert(c);
    }
    return true;
}

// A trigger of a body: a Bullet object of its own that follows the body.
void PhysicsWorld::Impl::add_trigger_object(ColliderRecord& c)
{
    btCollisionObject& co = *c.object;
    co.setUserPointer(&c);
    co.setUserIndex(OwnerCollider);
    co.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    co.setActivationState(DISABLE_DEACTIVATION);
    co.setWorldTransform(c.body->body->getWorldTransform() * c.local);
    const int group = c.body->kinematic ? KinematicTriggerGroup : FreeTriggerGroup;
    dynamics.addCollisionObject(&co, group, group_mask(group));
    c.joined = next_joined++;
    add_partner(*c.body);
}

bool PhysicsWorld::Impl::rebuild(BodyRecord& b)
{
    take_out(b);
    Rigidbody& rb = *b.rigidbody;
    GameObject& o = rb.game_object();
    const btTransform pose = world_pose(o);
    if (refuse_pose(b.refused, o, pose, o.transform.lossy_scale()))
        return false;
    const bool first = !b.built;
    const bool kind_changed = !first && b.kinematic != rb.is_kinematic;

    b.kinematic = rb.is_kinematic;
    b.mass = std::max(finite_or(rb.mass, 1.0f), 1e-4f);
    b.drag = rb.drag;
    b.angular_drag = rb.angular_drag;
    b.gravity = rb.use_gravity;
    b.scale = o.transform.lossy_scale();
    make_bullet_body(b);
    btRigidBody& body = *b.body;
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.stamp = o.transform.world_stamp();
    if (first || kind_changed || b.kinematic) {
        const Vec3 v = first && !b.kinematic ? rb.m_velocity : Vec3(0.0f);
        const Vec3 w = first && !b.kinematic ? rb.m_angular_velocity : Vec3(0.0f);
        body.setLinearVelocity(to_bt(v));
        body.setAngularVelocity(to_bt(w));
        body.setInterpolationLinearVelocity(to_bt(v));
        body.setInterpolationAngularVelocity(to_bt(w));
    }
    body.clearForces();
    // Bodies never sleep: a sleeping pair would keep a stale overlap.
    body.forceActivationState(DISABLE_DEACTIVATION);

    b.joined = next_joined++;
    b.rebuild = false;
    b.built = true;
    b.moved_step = 0;
    b.built_step = stepped;
    if (parkable(b)) {
        park(b);
        return true;
    }
    const int group = b.kinematic ? KinematicGroup : FreeGroup;
    dynamics.addRigidBody(&body, group, group_mask(group));
    b.in_world = true;
    add_partner(b);
    for (ColliderRecord* t : b.triggers)
        add_trigger_object(*t);
    return true;
}

// The body's Bullet objects as its record says (a compound of its solids, its kind,
// mass, drag and gravity): made, or brought up to date where they are. A body that
// was parked gets them back at the poses it kept meanwhile, as if Bullet's had been
// there all along. Velocities and forces, and a new pose, are the caller's to set.
void PhysicsWorld::Impl::make_bullet_body(BodyRecord& b)
{
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &empty_shape;
    if (!b.solids.empty()) {
        compound = std::make_unique<btCompoundShape>(b.solids.size() > 8, static_cast<int>(b.solids.size()));
        for (std::size_t i = 0; i < b.solids.size(); ++i) {
            b.solids[i]->child = static_cast<int>(i);
            compound->addChildShape(b.solids[i]->local, b.solids[i]->shape.get());
        }
        shape = compound.get();
    }

    const btScalar mass = b.kinematic ? 0.0f : b.mass;
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) {
        if (compound)
            compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass); // a solid ball of half a metre
    }
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(OwnerBody);
        if (b.built) {
            b.body->setWorldTransform(b.pose);
            b.body->setInterpolationWorldTransform(b.from);
        }
    } else {
        b.body->setCollisionShape(shape);
        b.body->setMassProps(mass, inertia);
    }
    b.compound = std::move(compound); // the old compound goes only now that Bullet has let go of it
    btRigidBody& body = *b.body;

    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    // Drag is a rate per second; Bullet's damping keeps (1 - d) of the velocity per second.
    body.setDamping(1.0f - std::exp(-std::max(0.0f, finite_or(b.drag, 0.0f))),
                    1.0f - std::exp(-std::max(0.0f, finite_or(b.angular_drag, 0.0f))));
    if (b.gravity && !b.kinematic) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

}
