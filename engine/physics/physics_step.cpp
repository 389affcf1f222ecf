// One fixed step: code moves into Bullet, one Bullet step, free bodies back out to
// their transforms, then the step's overlaps and contacts turned into events.
#include "engine/physics/physics_impl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace av {

using namespace detail;

namespace {
bool is_trigger_object(const btCollisionObject* o)
{
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// The collider behind a Bullet object; for a body, the compound's child.
ColliderRecord* collider_at(const btCollisionObject* o, int child)
{
    if (o->getUserIndex() == OwnerCollider)
        return static_cast<ColliderRecord*>(o->getUserPointer());
    auto* b = static_cast<BodyRecord*>(o->getUserPointer());
    if (b->solids.empty())
        return nullptr;
    return b->solids[child >= 0 && static_cast<std::size_t>(child) < b->solids.size() ? child : 0];
}

// A side of a collision: a body, or a static collider.
struct Party {
    std::uint64_t serial;
    BodyRecord* body;
    GameObject* object;
};

Party party_of(const btCollisionObject* o)
{
    if (o->getUserIndex() == OwnerBody) {
        auto* b = static_cast<BodyRecord*>(o->getUserPointer());
        return {b->serial, b, &b->rigidbody->game_object()};
    }
    auto* c = static_cast<ColliderRecord*>(o->getUserPointer());
    return {c->serial, nullptr, &c->collider->game_object()};
}

Vec3 velocity_of(const Party& p)
{
    if (!p.body)
        return Vec3(0.0f);
    return to_vec(p.body->kinematic ? p.body->body->getLinearVelocity() : p.body->velocity_before);
}
}

// Adds the time since the last lap to one of the step's parts.
class detail::PartClock {
public:
    void lap(double& part)
    {
        const auto now = std::chrono::steady_clock::now();
        part += std::chrono::duration<double>(now - m_last).count();
        m_last = now;
    }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

void PhysicsWorld::Impl::step(float dt)
{
    PartClock clock;
    StepTimes& t = step_times;
    step_delta = dt;
    partners.clear();
    sync_scene(clock);
    place_parked();

    // Trigger overlaps are found afresh each step from the shapes, not carried over
    // from Bullet's contact cache, whose points lag behind a moving shape.
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (is_trigger_object(m->getBody0()) || is_trigger_object(m->getBody1()))
            m->clearManifold();
    }
    list_free_bodies();
    clock.lap(t.park);

    // Exactly one step of dt: no substeps, no interpolation. The parked bodies'
    // overlaps are found on the other threads meanwhile, and the moving objects are
    // laid out for the frame's rays once Bullet has moved them.
    ++stepped;
    parked_overlaps([&] {
        dynamics.stepSimulation(dt, 0, dt);
        build_ray_movers();
    });
    clock.lap(t.step);

    write_back();
    collect_events(clock);
    clock.lap(t.events);
    dispatch();
    clock.lap(t.dispatch);
}

void PhysicsWorld::Impl::sync_scene(PartClock& clock)
{
    synced = 0;
    // What was refused for a pose that was not finite tries again.
    for (ColliderRecord* c : unposed)
        queue(*c);
    unposed.clear();
    bodies_dirty |= std::exchange(bodies_unposed, false);
    flush();
    clock.lap(step_times.sync_rest);
    sync_bodies();
    clock.lap(step_times.sync_bodies);
    // The colliders that may have moved or changed: the bodies' own that sync_bodies
    // did not find unchanged, the static ones whose objects the world lists as moved
    // and those whose setters were called. A static collider that nothing moved is
    // not looked at. They go in the colliders' order, as a walk over all of them
    // would take them.
    due.clear();
    for (std::size_t r = 0, runs = (bodies.size() + body_run - 1) / body_run; r < runs; ++r)
        due.insert(due.end(), body_runs[r].due.begin(), body_runs[r].due.end());
    world->take_moved(moved);
    for (ObjectId id : moved)
        if (GameObject* o = object_table::lookup(id)) {
            o->transform.world_stamp(); // up to date, so that its next move is listed
            for (auto& component : o->components())
                if (auto* c = dynamic_cast<Collider*>(component.get()); c && c->m_record)
                    due.push_back(c->m_record);
        }
    for (ColliderRecord* c : touched) {
        c->touched = false;
        due.push_back(c);
    }
    touched.clear();
    std::sort(due.begin(), due.end(), [](const ColliderRecord* a, const ColliderRecord* b) { return a->index < b->index; });
    due.erase(std::unique(due.begin(), due.end()), due.end());
    for (ColliderRecord* c : due)
        sync_collider(*c);
    flush();
    if (!retrigger.empty()) {
        // A collider that became or stopped being a trigger leaves and joins again:
        // its pairs end with a leave and start anew.
        std::vector<Collider*> list = std::move(retrigger);
        retrigger.clear();
        for (Collider* c : list) {
            if (!c->m_record)
                continue;
            remove_collider(*c);
            if (c->is_active_and_enabled())
                add_collider(*c);
        }
        flush();
    }
    clock.lap(step_times.sync_rest);
}

// The bodies' moves, shared out over the world's threads in runs of body_run
// bodies, each run's leftovers then taken in the bodies' order: the same syncs, logs
// and partners as one pass over the bodies would give. The bodies' colliders that
// their syncs will find unchanged are told there too, and left out of the due list.
void PhysicsWorld::Impl::sync_bodies()
{
    const std::size_t runs = (bodies.size() + body_run - 1) / body_run;
    if (body_runs.size() < runs)
        body_runs.resize(runs);
    world->share_out(runs, [&](std::size_t r) {
        BodyRun& out = body_runs[r];
        out.synced = 0;
        out.later.clear();
        out.due.clear();
        for (std::size_t i = r * body_run, end = std::min(bodies.size(), i + body_run); i < end; ++i) {
            BodyRecord& b = *bodies[i];
            const BodySync s = sync_body(b, true);
            out.synced += s == BodySync::Moved;
            if (s == BodySync::Later || is_partner(b))
                out.later.emplace_back(&b, s == BodySync::Later);
            for (auto* list : {&b.solids, &b.triggers})
                for (ColliderRecord* c : *list)
                    if (s == BodySync::Later || !collider_unchanged(*c))
                        out.due.push_back(c);
        }
    });
    for (std::size_t r = 0; r < runs; ++r) {
        synced += body_runs[r].synced;
        for (auto [b, sync] : body_runs[r].later) {
            if (sync)
                synced += sync_body(*b, false) == BodySync::Moved;
            add_partner(*b);
        }
    }
}

// Takes a body's move into Bullet. Alone, beside other bodies' syncs on other
// threads, it touches nothing but the body's own records, and leaves the body to a
// later call (Later) where it would touch more: a rebuild, a log line, the world
// values of the object's ancestors, which its world stamp brings up to date.
PhysicsWorld::Impl::BodySync PhysicsWorld::Impl::sync_body(BodyRecord& b, bool alone)
{
    if (b.rebuild)
        return BodySync::Unmoved;
    const Rigidbody& rb = *b.rigidbody;
    if (rb.is_kinematic != b.kinematic || std::max(rb.mass, 1e-4f) != b.mass || rb.drag != b.drag ||
        rb.angular_drag != b.angular_drag || rb.use_gravity != b.gravity) {
        if (alone)
            return BodySync::Later;
        mark_rebuild(b); // the rebuild takes the pose as well
        return BodySync::Unmoved;
    }
    const GameObject& o = rb.game_object();
    if (alone && o.parent())
        return BodySync::Later;
    const std::uint32_t stamp = o.transform.world_stamp();
    if (stamp == b.stamp)
        return BodySync::Unmoved;
    const Vec3 scale = o.transform.lossy_scale();
    const btTransform pose = world_pose(o);
    if (alone) {
        if (!finite_pose(pose, scale))
            return BodySync::Later;
        b.refused = false; // as refuse_pose leaves a finite pose's record
    } else if (refuse_pose(b.refused, o, pose, scale)) {
        return BodySync::Unmoved;
    }
    if (scale != b.scale) {
        b.scale = scale;
        for (auto* list : {&b.solids, &b.triggers})
            for (ColliderRecord* c : *list)
                c->chain.invalidate();
    }
    if (b.kinematic) {
        // Bullet gives the body the velocity of this move (it pushes free bodies with
        // it), unless the move is a jump.
        const btTransform& was = b.parked ? b.pose : b.body->getWorldTransform();
        const btScalar reach = teleport_speed * step_delta;
        const bool jump = (pose.getOrigin() - was.getOrigin()).length2() > reach * reach ||
                          turned_too_far(was.getBasis(), pose.getBasis());
        if (b.parked) {
            // Out of Bullet, the body keeps the pose it comes from as Bullet would at its step.
            b.from = jump ? pose : b.pose;
            b.pose = pose;
            update_parked(b);
        } else {
            b.body->setWorldTransform(pose);
            if (jump)
                b.body->setInterpolationWorldTransform(pose);
        }
        b.moved_step = stepped + 1;
    } else {
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
    }
    for (ColliderRecord* t : b.triggers)
        t->object->setWorldTransform(pose * t->local);
    b.stamp = stamp;
    return BodySync::Moved;
}

// Whether sync_collider would find nothing to do, and leave everything as it is.
bool PhysicsWorld::Impl::collider_unchanged(const ColliderRecord& c)
{
    if (c.home == Home::Pending)
        return true;
    const Collider& col = *c.collider;
    if (col.is_trigger() != c.trigger)
        return false;
    const GameObject* stop = c.body ? &c.body->rigidbody->game_object() : nullptr;
    return c.chain.matches(col.game_object(), stop) && col.shape_params() == c.params;
}

void PhysicsWorld::Impl::sync_collider(ColliderRecord& c)
{
    if (c.home == Home::Pending)
        return;
    Collider& col = *c.collider;
    if (col.is_trigger() != c.trigger) {
        retrigger.push_back(&col);
        return;
    }
    const GameObject& o = col.game_object();
    const GameObject* stop = c.body ? &c.body->rigidbody->game_object() : nullptr;
    const ShapeParams params = col.shape_params();
    const bool moved = !c.chain.matches(o, stop);
    if (!moved && params == c.params)
        return;
    // A new size, scale or owner: built again at the flush that follows.
    const Vec3 scale = o.transform.lossy_scale();
    if (params != c.params || scale != c.scale || nearest_body(col) != c.body) {
        ++synced;
        detach(c);
        return;
    }
    // A static collider's pose in the world; a body's, relative to the body.
    const btTransform pose = stop ? world_pose(*stop).inverse() * collider_pose(col) : collider_pose(col);
    if (refuse_pose(c.refused, o, pose, scale))
        return;
    ++synced;
    c.chain.capture(o, stop);
    switch (c.home) {
    case Home::Static:
        c.object->setWorldTransform(pose);
        dynamics.updateSingleAabb(c.object.get());
        ray_statics.update(c);
        if (c.trigger) {
            trigger_boxes.remove(c);
            trigger_boxes.insert(c);
        }
        break;
    case Home::BodyTrigger:
        c.local = pose;
        c.object->setWorldTransform(c.body->body->getWorldTransform() * c.local);
        break;
    case Home::BodySolid:
        c.local = pose;
        if (c.body->parked)
            update_parked(*c.body);
        else
            c.body->compound->updateChildTransform(c.child, c.local, true);
        break;
    case Home::Pending: break;
    }
}

// The free bodies in Bullet, in the bodies' order, listed for write_back with their
// velocities before the step (which the collisions it starts report). Each is a
// partner, listed by the sync or as it was built since, so the partners (few in a
// town, whose bodies are mostly cars out of Bullet) are looked at, not every body.
void PhysicsWorld::Impl::list_free_bodies()
{
    free_bodies.clear();
    for (BodyRecord* b : partners)
        if (b->in_world && !b->kinematic)
            free_bodies.push_back(b);
    // A body built again in the sync is listed twice, after the others.
    std::sort(free_bodies.begin(), free_bodies.end(), [](const BodyRecord* a, const BodyRecord* b) { return a->index < b->index; });
    free_bodies.erase(std::unique(free_bodies.begin(), free_bodies.end()), free_bodies.end());
    for (BodyRecord* b : free_bodies)
        b->velocity_before = b->body->getLinearVelocity();
}

void PhysicsWorld::Impl::write_back()
{
    for (BodyRecord* b : free_bodies) {
        const btTransform& pose = b->body->getWorldTransform();
        GameObject& o = b->rigidbody->game_object();
        o.transform.set_position_and_rotation(to_vec(pose.getOrigin()), to_quat(pose.getRotation()));
        b->stamp = o.transform.world_stamp();
        for (ColliderRecord* t : b->triggers)
            t->object->setWorldTransform(pose * t->local);
    }
}

void PhysicsWorld::Impl::collect_events(PartClock& clock)
{
    // Bullet's overlaps of single boxes came straight from the pairs; the rest from
    // manifolds.
    std::vector<TriggerPair>& bullet_now = bullet_pairs;
    bullet_now.swap(dispatcher.box_overlaps);
    dispatcher.box_overlaps.clear();
    contacts_now.clear();
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0)
            continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (is_trigger_object(o0) || is_trigger_object(o1)) {
            // Overlap means penetration: a point at a positive distance is only near.
            for (int j = 0; j < points; ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                if (p.getDistance() >= 0)
                    continue;
                ColliderRecord* c0 = collider_at(o0, p.m_index0);
                ColliderRecord* c1 = collider_at(o1, p.m_index1);
                if (!c0 || !c1 || c0 == c1)
                    break;
                if (c0->serial > c1->serial)
                    std::swap(c0, c1);
                bullet_now.push_back({c0->serial, c1->serial, c0, c1});
                break;
            }
            continue;
        }
        bool touching = false;
        for (int j = 0; j < points && !touching; ++j)
            touching = m->getContactPoint(j).getDistance() < contact_offset;
        const std::uint64_t s0 = party_of(o0).serial, s1 = party_of(o1).serial;
        contacts_now.push_back({std::min(s0, s1), std::max(s0, s1), touching, m});
    }

    // Triggers: the pairs that ended leave, the pairs that began enter. The step's
    // overlaps, Bullet's and the parked bodies' merged into one sorted list, become
    // the pairs. A pair is found once by the parked bodies' test (a parked body is
    // not in Bullet), and may be found more than once in Bullet's manifolds. While
    // neither list changed and no pair left since the last step, the pairs are
    // those of the last step.
    std::sort(bullet_now.begin(), bullet_now.end());
    bullet_now.erase(std::unique(bullet_now.begin(), bullet_now.end()), bullet_now.end());
    clock.lap(step_times.events);
    const bool unchanged = !parked_pairs_changed && !pairs_left && bullet_now == bullet_pairs_before;
    pairs_left = false;
    bullet_pairs_before.swap(bullet_now);
    const std::vector<TriggerPair>& bullet = bullet_pairs_before;
    if (!unchanged) {
        trigger_now.resize(parked_pairs.size() + bullet.size());
        std::merge(parked_pairs.begin(), parked_pairs.end(), bullet.begin(), bullet.end(), trigger_now.begin());
    }
    clock.lap(step_times.merge);
    entered.clear();
    auto make_event = [&](const TriggerPair& p, bool enter) {
        const bool a_first = p.a->trigger || !p.b->trigger;
        ColliderRecord* first = a_first ? p.a : p.b;
        ColliderRecord* second = a_first ? p.b : p.a;
        return TriggerEvent{enter, false, first, second, body_hearer(*first), body_hearer(*second)};
    };
    if (!unchanged) {
        const std::vector<TriggerPair>& next = trigger_now;
        std::size_t i = 0, j = 0;
        while (i < trigger_pairs.size() || j < next.size()) {
            if (j == next.size() || (i < trigger_pairs.size() && trigger_pairs[i] < next[j])) {
                const TriggerPair& p = trigger_pairs[i++];
                --p.a->trigger_pairs;
                --p.b->trigger_pairs;
                trigger_events.push_back(make_event(p, false));
            } else if (i == trigger_pairs.size() || next[j] < trigger_pairs[i]) {
                const TriggerPair& p = next[j];
                ++p.a->trigger_pairs;
                ++p.b->trigger_pairs;
                entered.push_back(static_cast<std::uint32_t>(j++));
            } else {
                ++i;
                ++j;
            }
        }
        trigger_pairs.swap(trigger_now);
        for (const std::uint32_t k : entered) // after the leaves
            trigger_events.push_back(make_event(trigger_pairs[k], true));
    }

    // Collisions: a pair in contact that was not before starts, if its shapes touch.
    std::sort(contacts_now.begin(), contacts_now.end());
    contacts_next.clear();
    for (std::size_t k = 0; k < contacts_now.size(); ++k) {
        const ContactNow& now = contacts_now[k];
        if (k > 0 && contacts_now[k - 1].lo == now.lo && contacts_now[k - 1].hi == now.hi)
            continue; // the first manifold of a pair speaks for it
        const ContactKey key{now.lo, now.hi};
        if (std::binary_search(contacts.begin(), contacts.end(), key)) {
            contacts_next.push_back(key);
        } else if (now.touching) {
            contacts_next.push_back(key);
            collect_collision(now);
        }
    }
    contacts.swap(contacts_next);
}

// Both sides' view of a collision that started, from its touching manifold.
void PhysicsWorld::Impl::collect_collision(const ContactNow& now)
{
    const btPersistentManifold& m = *now.manifold;
    const Party p0 = party_of(m.getBody0()), p1 = party_of(m.getBody1());
    CollisionEvent e0{p0.object, {}}, e1{p1.object, {}};
    Collision& c0 = e0.collision;
    Collision& c1 = e1.collision;
    c0.other_object = p1.object;
    c1.other_object = p0.object;
    c0.other_rigidbody = p1.body ? p1.body->rigidbody : nullptr;
    c1.other_rigidbody = p0.body ? p0.body->rigidbody : nullptr;
    const Vec3 v0 = velocity_of(p0), v1 = velocity_of(p1);
    c0.relative_velocity = v1 - v0;
    c1.relative_velocity = v0 - v1;
    int count = 0;
    for (int j = 0; j < m.getNumContacts() && count < static_cast<int>(c0.contacts.size()); ++j) {
        const btManifoldPoint& p = m.getContactPoint(j);
        if (p.getDistance() >= contact_offset)
            continue;
        ColliderRecord* r0 = collider_at(m.getBody0(), p.m_index0);
        ColliderRecord* r1 = collider_at(m.getBody1(), p.m_index1);
        if (!r0 || !r1)
            continue;
        const Vec3 point = to_vec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
        const Vec3 normal = to_vec(p.m_normalWorldOnB); // from body 1 toward body 0
        c0.contacts[count] = {point, normal, p.getDistance(), r0->collider, r1->collider};
        c1.contacts[count] = {point, -normal, p.getDistance(), r1->collider, r0->collider};
        if (count == 0) {
            c0.this_collider = c1.other_collider = r0->collider;
            c1.this_collider = c0.other_collider = r1->collider;
        }
        ++count;
    }
    c0.contact_count = c1.contact_count = count;
    if (p0.serial < p1.serial) {
        collision_events.push_back(e0);
        collision_events.push_back(e1);
    } else {
        collision_events.push_back(e1);
        collision_events.push_back(e0);
    }
}

}
