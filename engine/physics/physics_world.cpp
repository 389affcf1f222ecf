// The physics world's set-up and its membership: colliders and bodies joining,
// leaving and moving between homes (static, or a body's solid or trigger).
#include "engine/physics/physics_impl.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace av {

using namespace detail;

namespace {
PhysicsWorld* g_physics = nullptr;

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// A Bullet shape for the collider's parameters at the object's scale. Degenerate
// sizes become tiny shapes rather than failures.
std::unique_ptr<btCollisionShape> make_shape(const ShapeParams& p, const Vec3& object_scale)
{
    constexpr float tiny = 1e-4f;
    const Vec3 s = glm::abs(object_scale);
    switch (p.kind) {
    case ShapeKind::Box: {
        Vec3 half = 0.5f * glm::abs(p.size) * s;
        for (int i = 0; i < 3; ++i)
            half[i] = std::max(finite_or(half[i], tiny), tiny);
        auto box = std::make_unique<btBoxShape>(to_bt(half));
        // The margin rounds the box's corners for pairs that are not box against box;
        // small boxes get a smaller one so it never exceeds them.
        box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
        return box;
    }
    case ShapeKind::Sphere: {
        const float r = std::abs(p.radius) * std::max({s.x, s.y, s.z});
        return std::make_unique<btSphereShape>(std::max(finite_or(r, tiny), tiny));
    }
    case ShapeKind::Capsule: {
        const int axis = p.direction >= 0 && p.direction <= 2 ? p.direction : 1;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float r = std::max(finite_or(std::abs(p.radius) * std::max(s[u], s[v]), tiny), tiny);
        const float h = finite_or(std::abs(p.height) * s[axis], 0.0f);
        const float cylinder = std::max(0.0f, h - 2.0f * r);
        if (axis == 0)
            return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 2)
            return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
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

bool detail::refuse_pose(bool& refused, const GameObject& o, const btTransform& pose, const Vec3& scale)
{
    const btVector3& p = pose.getOrigin();
    const btMatrix3x3& r = pose.getBasis();
    const bool finite = is_finite(scale) && is_finite(to_vec(p)) && is_finite(to_vec(r[0])) && is_finite(to_vec(r[1])) &&
                        is_finite(to_vec(r[2]));
    if (!finite && !refused)
        log::write("Physics: " + o.path() + ": a pose that is not finite stays out of the physics");
    refused = !finite;
    return !finite;
}

int detail::group_mask(int group)
{
    switch (group) {
    case FreeGroup: return AllGroups;
    case KinematicGroup: return FreeGroup | TriggerGroups;
    case StaticGroup: return FreeGroup | FreeTriggerGroup | KinematicTriggerGroup;
    case FreeTriggerGroup: return AllGroups;
    case KinematicTriggerGroup: return AllGroups;
    case StaticTriggerGroup: return FreeGroup | KinematicGroup | FreeTriggerGroup | KinematicTriggerGroup;
    default: return 0;
    }
}

namespace {
// Compared bit for bit, which is cheaper than float by float; a zero that changed
// its sign only costs one sync more.
template <class T> bool same_bits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
}

bool Chain::matches(const GameObject& from, const GameObject* stop) const
{
    if (!m_valid)
        return false;
    std::size_t i = 0;
    const GameObject* o = &from;
    for (; o && o != stop; o = o->parent(), ++i) {
        if (i == m_links.size())
            return false;
        const Link& l = m_links[i];
        const Transform& t = o->transform;
        if (l.object != o || !same_bits(l.position, t.local_position) || !same_bits(l.rotation, t.local_rotation) ||
            !same_bits(l.scale, t.local_scale))
            return false;
    }
    return o == stop && i == m_links.size();
}

void Chain::capture(const GameObject& from, const GameObject* stop)
{
    m_links.clear();
    for (const GameObject* o = &from; o && o != stop; o = o->parent())
        m_links.push_back({o, o->transform.local_position, o->transform.local_rotation, o->transform.local_scale});
    m_valid = true;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const
{
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) || !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    // A body's own colliders never meet each other.
    auto owner = [](btBroadphaseProxy* p) -> const BodyRecord* {
        auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        if (o->getUserIndex() == OwnerBody)
            return static_cast<const BodyRecord*>(o->getUserPointer());
        return static_cast<const ColliderRecord*>(o->getUserPointer())->body;
    };
    const BodyRecord* oa = owner(a);
    return !oa || oa != owner(b);
}

void RayStatics::insert(ColliderRecord& c)
{
    const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
    const btDbvtVolume volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    const btVector3 size = volume.Lengths();
    if (std::max({size.x(), size.y(), size.z()}) > huge_extent) {
        c.ray_huge = huge.size();
        huge.push_back(&c);
    } else {
        c.ray_leaf = tree.insert(volume, &c);
    }
    grid.insert(c);
    ++joined;
}

void RayStatics::remove(ColliderRecord& c)
{
    grid.remove(c);
    if (c.ray_leaf) {
        tree.remove(c.ray_leaf);
        c.ray_leaf = nullptr;
    }
    if (c.ray_huge != no_index) {
        huge[c.ray_huge] = huge.back();
        huge[c.ray_huge]->ray_huge = c.ray_huge;
        huge.pop_back();
        c.ray_huge = no_index;
    }
}

namespace {
bool is_trigger(const btCollisionObject* o) { return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0; }

// The box of a side of a pair, in the world, with the compound child it is.
struct SideBox {
    btTransform pose;
    btVector3 half;
    int child = -1;
};

bool single_box(const btCollisionShape* shape, const btTransform& world, SideBox& out)
{
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        if (compound->getNumChildShapes() != 1 || compound->getChildShape(0)->getShapeType() != BOX_SHAPE_PROXYTYPE)
            return false;
        out.pose = world * compound->getChildTransform(0);
        shape = compound->getChildShape(0);
        out.child = 0;
    } else if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        out.pose = world;
    } else {
        return false;
    }
    out.half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    return true;
}

bool single_box(const btCollisionObjectWrapper* w, SideBox& out)
{
    return single_box(w->getCollisionShape(), w->getWorldTransform(), out);
}

// Whether two boxes overlap: no separating axis among the boxes' faces and the
// crossings of their edges, as Bullet's box-box test weighs them. The first axis
// that separates them decides.
bool boxes_overlap(const SideBox& a, const SideBox& b)
{
    const btMatrix3x3& ra = a.pose.getBasis();
    const btMatrix3x3& rb = b.pose.getBasis();
    const btVector3 d = b.pose.getOrigin() - a.pose.getOrigin();
    // r[i][j]: a's axis i against b's axis j; t: the centres' offset on a's axes,
    // tb on b's.
    btScalar r[3][3], q[3][3];
    btVector3 t, tb;
    for (int i = 0; i < 3; ++i) {
        const btVector3 ai = ra.getColumn(i);
        t[i] = ai.dot(d);
        for (int j = 0; j < 3; ++j) {
            r[i][j] = ai.dot(rb.getColumn(j));
            q[i][j] = btFabs(r[i][j]);
        }
    }
    for (int i = 0; i < 3; ++i)
        tb[i] = t[0] * r[0][i] + t[1] * r[1][i] + t[2] * r[2][i];
    const btVector3& ha = a.half;
    const btVector3& hb = b.half;
    for (int i = 0; i < 3; ++i) {
        if (!(btFabs(t[i]) - (ha[i] + hb[0] * q[i][0] + hb[1] * q[i][1] + hb[2] * q[i][2]) < 0))
            return false;
        if (!(btFabs(tb[i]) - (hb[i] + ha[0] * q[0][i] + ha[1] * q[1][i] + ha[2] * q[2][i]) < 0))
            return false;
    }
    constexpr int next[3] = {1, 2, 0}, after[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const int i1 = next[i], i2 = after[i];
        for (int j = 0; j < 3; ++j) {
            const int j1 = next[j], j2 = after[j];
            // The axis a_i x b_j: none when the edges are parallel. Its length only
            // scales the gap, so the gap's sign is taken unscaled.
            if (!(1 - r[i][j] * r[i][j] > 0))
                continue;
            const btScalar gap = btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) -
                                 (ha[i1] * q[i2][j] + ha[i2] * q[i1][j] + hb[j1] * q[i][j2] + hb[j2] * q[i][j1]);
            if (!(gap < 0))
                return false;
        }
    }
    return true;
}

// The overlap's point for a box in a compound of several: its distance says only
// that the boxes overlap.
constexpr btScalar overlap_depth = -contact_offset;

class TriggerOverlap final : public btCollisionAlgorithm {
public:
    TriggerOverlap(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
                   const btCollisionObjectWrapper* b)
        : btCollisionAlgorithm(info),
          m_manifold(m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject()))
    {
    }
    ~TriggerOverlap() override { m_dispatcher->releaseManifold(m_manifold); }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* out) override
    {
        SideBox box_a, box_b;
        if (!single_box(a, box_a) || !single_box(b, box_b))
            return; // cannot happen: a body whose solids change joins the world again
        if (!boxes_overlap(box_a, box_b))
            return;
        out->setPersistentManifold(m_manifold);
        // A box of a compound that Bullet's compound algorithm walks was named by it.
        out->addContactPoint(btVector3(0, 1, 0), box_b.pose.getOrigin(), overlap_depth);
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override
    {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override { manifolds.push_back(m_manifold); }

private:
    btPersistentManifold* m_manifold;
};

// The collider that a single-box side of a pair is: its own, or its body's only solid.
ColliderRecord* single_box_collider(const btCollisionObject* o)
{
    if (o->getUserIndex() == OwnerCollider)
        return static_cast<ColliderRecord*>(o->getUserPointer());
    return static_cast<BodyRecord*>(o->getUserPointer())->solids[0];
}

void trigger_near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    SideBox box0, box1;
    if (!(is_trigger(o0) || is_trigger(o1)) || !single_box(o0->getCollisionShape(), o0->getWorldTransform(), box0) ||
        !single_box(o1->getCollisionShape(), o1->getWorldTransform(), box1)) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if (!dispatcher.needsCollision(o0, o1) || !boxes_overlap(box0, box1))
        return;
    ColliderRecord* c0 = single_box_collider(o0);
    ColliderRecord* c1 = single_box_collider(o1);
    if (c0->serial > c1->serial)
        std::swap(c0, c1);
    static_cast<TriggerDispatcher&>(dispatcher).box_overlaps.push_back({c0->serial, c1->serial, c0, c1});
}
}

TriggerDispatcher::TriggerDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config)
{
    setNearCallback(trigger_near_callback);
}

btCollisionAlgorithm* TriggerCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                  const btCollisionObjectWrapper* a,
                                                                  const btCollisionObjectWrapper* b)
{
    SideBox box;
    if ((is_trigger(a->getCollisionObject()) || is_trigger(b->getCollisionObject())) && single_box(a, box) && single_box(b, box))
        return new (info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerOverlap))) TriggerOverlap(info, a, b);
    return bullet->CreateCollisionAlgorithm(info, a, b);
}

void TriggerCreateFuncs::install(btCollisionConfiguration& config, btCollisionDispatcher& dispatcher)
{
    const auto take = [&](TriggerCreateFunc& f, int type0, int type1) {
        f.bullet = config.getCollisionAlgorithmCreateFunc(type0, type1);
        dispatcher.registerCollisionCreateFunc(type0, type1, &f);
    };
    take(box_box, BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    take(box_compound, BOX_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
    take(compound_box, COMPOUND_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE);
    take(compound_compound, COMPOUND_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE);
}

// --- the world ---
PhysicsWorld::Impl::Impl(World& w) : world(&w)
{
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    // Static colliders sleep in Bullet; the sync updates their bounds when code moves them.
    dynamics.setForceUpdateAllAabbs(false);
    // A moving object's box in the broadphase reaches half its size further ahead
    // in the direction it moves, so that a car at town speeds is put back into the
    // tree (and its new pairs looked for) every few steps rather than every step.
    broadphase.setVelocityPrediction(velocity_prediction);
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    trigger_funcs.install(config, dispatcher);
}

PhysicsWorld::Impl::~Impl()
{
    for (auto& b : bodies) {
        take_out(*b);
        b->rigidbody->m_record = nullptr;
    }
    for (auto& c : colliders) {
        if (c->object && c->object->getBroadphaseHandle())
            dynamics.removeCollisionObject(c->object.get());
        c->collider->m_record = nullptr;
    }
}

PhysicsWorld::PhysicsWorld(World& world) : m(std::make_unique<Impl>(world))
{
    g_physics = this;
    world.add_system(*this);
    world.for_each_object([&](GameObject& o) {
        if (!o.active_in_hierarchy())
            return;
        for (auto& c : o.components()) {
            if (!c->is_active_and_enabled())
                continue;
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()))
                m->add_body(*rb);
            else if (auto* col = dynamic_cast<Collider*>(c.get()))
                m->add_collider(*col);
        }
    });
}

PhysicsWorld::~PhysicsWorld()
{
    if (World::exists() && &World::current() == m->world)
        m->world->remove_system(*this);
    m.reset();
    if (g_physics == this)
        g_physics = nullptr;
}

PhysicsWorld& PhysicsWorld::current()
{
    if (!g_physics)
        fail("no physics world is running");
    return *g_physics;
}

PhysicsWorld* PhysicsWorld::find() { return g_physics; }

Vec3 PhysicsWorld::gravity() const { return to_vec(m->dynamics.getGravity()); }

void PhysicsWorld::set_gravity(const Vec3& gravity)
{
    m->dynamics.setGravity(to_bt(gravity));
    for (auto& b : m->bodies)
        if (b->body && !b->kinematic && b->gravity)
            b->body->setGravity(to_bt(gravity));
}

void PhysicsWorld::fixed_step(float fixed_delta) { m->step(fixed_delta); }
void PhysicsWorld::before_concurrent_updates() { m->prepare_queries(); }

PhysicsWorld::Stats PhysicsWorld::stats() const
{
    Stats s;
    s.bodies = m->bodies.size();
    for (auto& c : m->colliders)
        s.colliders += c->home != Home::Pending;
    s.trigger_pairs = m->trigger_pairs.size();
    s.contacts = m->contacts.size();
    s.synced_last_step = m->synced;
    return s;
}

void PhysicsWorld::add_collider(Collider& c) { m->add_collider(c); }
void PhysicsWorld::remove_collider(Collider& c) { m->remove_collider(c); }
void PhysicsWorld::add_body(Rigidbody& rb) { m->add_body(rb); }
void PhysicsWorld::remove_body(Rigidbody& rb) { m->remove_body(rb); }

void PhysicsWorld::body_changed(Rigidbody& rb)
{
    if (BodyRecord* b = rb.m_record; b && !b->rebuild && rb.is_kinematic != b->kinematic)
        m->mark_rebuild(*b);
}

Vec3 PhysicsWorld::body_velocity(const Rigidbody& rb, bool angular)
{
    m->flush();
    const BodyRecord* b = rb.m_record;
    if (!b || !b->body)
        return angular ? rb.m_angular_velocity : rb.m_velocity;
    return to_vec(angular ? b->body->getAngularVelocity() : b->body->getLinearVelocity());
}

void PhysicsWorld::set_body_velocity(Rigidbody& rb, const Vec3& velocity, bool angular)
{
    m->flush();
    BodyRecord* b = rb.m_record;
    if (!b || !b->body) {
        (angular ? rb.m_angular_velocity : rb.m_velocity) = velocity;
        return;
    }
    if (b->kinematic)
        return;
    if (angular)
        b->body->setAngularVelocity(to_bt(velocity));
    else
        b->body->setLinearVelocity(to_bt(velocity));
}

void PhysicsWorld::add_body_force(Rigidbody& rb, const Vec3& force, const Vec3* world_point, ForceMode mode)
{
    m->flush();
    BodyRecord* b = rb.m_record;
    if (!b || !b->body || b->kinematic)
        return;
    btRigidBody& body = *b->body;
    btVector3 f = to_bt(force);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange)
        f *= b->mass;
    const btVector3 at = world_point ? to_bt(*world_point) - body.getWorldTransform().getOrigin() : btVector3(0, 0, 0);
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        body.applyForce(f, at);
    else
        body.applyImpulse(f, at);
}

// --- membership ---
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
    if (rec->home == Home::Static)
        ray_statics.remove(*rec);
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
    if (b->body && !b->rebuild) {
        rb.m_velocity = to_vec(b->body->getLinearVelocity());
        rb.m_angular_velocity = to_vec(b->body->getAngularVelocity());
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
        if (c.home == Home::Static)
            ray_statics.remove(c);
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
        ray_movers.build(broadphase.m_sets[0], [](const btBroadphaseProxy* proxy) {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o->getUserIndex() != OwnerCollider || static_cast<const ColliderRecord*>(o->getUserPointer())->home != Home::Static;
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
    c.trigger = col.is_trigger;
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
        } else {
            c.home = Home::BodySolid;
            c.body->solids.push_back(&c);
            mark_rebuild(*c.body);
        }
    } else {
        c.home = Home::Static;
        c.chain.capture(o, nullptr);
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
        ray_statics.insert(c);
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
}

bool PhysicsWorld::Impl::rebuild(BodyRecord& b)
{
    take_out(b);
    Rigidbody& rb = *b.rigidbody;
    GameObject& o = rb.game_object();
    const btTransform pose = world_pose(o);
    if (refuse_pose(b.refused, o, pose, o.transform.lossy_scale()))
        return false;
    const bool first = !b.body;
    const bool kind_changed = !first && b.kinematic != rb.is_kinematic;

    b.kinematic = rb.is_kinematic;
    b.mass = std::max(finite_or(rb.mass, 1.0f), 1e-4f);
    b.drag = rb.drag;
    b.angular_drag = rb.angular_drag;
    b.gravity = rb.use_gravity;
    b.scale = o.transform.lossy_scale();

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
    if (first) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(OwnerBody);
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

    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.chain.capture(o, nullptr);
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

    const int group = b.kinematic ? KinematicGroup : FreeGroup;
    dynamics.addRigidBody(&body, group, group_mask(group));
    b.in_world = true;
    b.rebuild = false;
    for (ColliderRecord* t : b.triggers)
        add_trigger_object(*t);
    return true;
}

}
