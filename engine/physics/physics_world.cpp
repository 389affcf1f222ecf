// The physics world: its Bullet objects' set-up, and what components ask of it
// directly (gravity, a body's velocity and forces).
#include "engine/physics/physics_impl.h"

namespace av {

using namespace detail;

namespace {
// Set by the constructor, so the world made last is the one current() and find() give. A world's
// destructor clears it only while it still points to that world, so a newer one keeps its place.
PhysicsWorld* g_physics = nullptr;
}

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
    // Each component outlives its record here, so its pointer back is nulled. Later calls through
    // that component then find no record and return early or use the component's own fields.
    for (auto& b : bodies) {
        take_out(*b);
        b->rigidbody->m_record = nullptr;
    }
    for (auto& c : colliders) {
        // An object can exist without being in Bullet's world. Only one with a broadphase handle
        // is there to be removed.
        if (c->object && c->object->getBroadphaseHandle())
            dynamics.removeCollisionObject(c->object.get());
        if (c->home == Home::Static)
            c->collider->transform().watch_moves(false);
        c->collider->m_record = nullptr;
    }
}

PhysicsWorld::PhysicsWorld(World& world) : m(std::make_unique<Impl>(world))
{
    g_physics = this;
    world.add_system(*this);
    // Components enabled before this world existed are picked up here, under the same conditions
    // as later joins: active object, enabled component.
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
    // The World may already be gone, or another may have become current. The system is taken out
    // only of the World it joined.
    if (World::exists() && &World::current() == m->world)
        m->world->remove_system(*this);
    // Impl goes first, while g_physics is still set, so current() still answers during its
    // teardown.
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
    // Bullet's own setGravity passes the new value only to bodies that are awake. This loop
    // reaches sleeping ones too, and leaves out those with gravity switched off.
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
    s.parked = m->parked.size();
    s.step_times = m->step_times;
    return s;
}

void PhysicsWorld::add_collider(Collider& c) { m->add_collider(c); }
void PhysicsWorld::remove_collider(Collider& c) { m->remove_collider(c); }

void PhysicsWorld::collider_changed(Collider& c)
{
    ColliderRecord* rec = c.m_record;
    if (!rec)
        return;
    rec->chain.invalidate(); // a new centre moves the shape as a move of the object would
    // The flag keeps a record in the list once, however often its collider changes in between.
    if (!rec->touched) {
        rec->touched = true;
        m->touched.push_back(rec);
    }
}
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
    // Until the body is built, the component's fields hold the velocity. set_body_velocity writes
    // the same fields, so a value set early reads back unchanged.
    if (!b || !b->built)
        return angular ? rb.m_angular_velocity : rb.m_velocity;
    return m->velocity(*b, angular);
}

void PhysicsWorld::set_body_velocity(Rigidbody& rb, const Vec3& velocity, bool angular)
{
    m->flush();
    BodyRecord* b = rb.m_record;
    if (!b || !b->built) {
        (angular ? rb.m_angular_velocity : rb.m_velocity) = velocity;
        return;
    }
    // A velocity given to a built kinematic body is dropped, not stored for later.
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
    // Unlike a velocity, a force on a body not yet in Bullet is not kept.
    if (!b || !b->body || b->kinematic)
        return;
    btRigidBody& body = *b->body;
    btVector3 f = to_bt(force);
    // Bullet divides by mass, so multiplying first cancels it: an acceleration of 2 on a mass of
    // 1000 becomes a force of 2000, and again 2.
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange)
        f *= b->mass;
    // Bullet wants the point relative to the body's centre. For a body at (10, 0, 0), world point
    // (10, 0, 2) gives (0, 0, 2). Without a point the arm is zero and there is no torque.
    const btVector3 at = world_point ? to_bt(*world_point) - body.getWorldTransform().getOrigin() : btVector3(0, 0, 0);
    // Forces add up and act over the next step, while impulses change the velocity at once.
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
        body.applyForce(f, at);
    else
        body.applyImpulse(f, at);
}

}
