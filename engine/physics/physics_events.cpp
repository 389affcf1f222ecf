// Delivering trigger and collision events to components, each under the engine's
// catch. Delivery never recurses: an event that a handler causes (a collider it
// disables sends its leaves) joins the queue and follows the one being delivered.
#include "engine/physics/physics_impl.h"

#include <algorithm>

namespace av {

using namespace detail;

namespace {
template <class F> void tell(const Receivers& r, const char* step, F&& call)
{
    for (GameObject* o : r.objects) {
        if (!o || !o->alive())
            continue;
        // A handler may add components or deactivate the object as it goes.
        for (std::size_t i = 0; i < o->components().size() && o->active_in_hierarchy(); ++i) {
            Component& c = *o->components()[i];
            if (c.awoken())
                World::guarded(c, step, [&] { call(c); });
        }
    }
}
}

GameObject* PhysicsWorld::Impl::body_hearer(const ColliderRecord& c) const
{
    if (!c.body)
        return nullptr;
    GameObject* body_object = &c.body->rigidbody->game_object();
    return body_object != &c.collider->game_object() ? body_object : nullptr;
}

// A collider that leaves the world ends its pairs with a leave, now. A pair whose
// enter is still waiting in the queue was never heard of: the enter is dropped
// instead, so every leave follows an enter. A scene change tells no leaves.
void PhysicsWorld::Impl::leave_pairs_of(ColliderRecord& c)
{
    if (c.trigger_pairs == 0)
        return;
    // Objects going with their scene tell each other nothing on the way out.
    const bool told = !world->unloading();
    for (const TriggerPair& p : trigger_pairs) {
        if (p.a != &c && p.b != &c)
            continue;
        bool unheard = !told;
        for (std::size_t i = next_trigger; i < trigger_events.size(); ++i) {
            TriggerEvent& e = trigger_events[i];
            if (e.enter && !e.cancelled &&
                ((e.first == p.a && e.second == p.b) || (e.first == p.b && e.second == p.a))) {
                e.cancelled = true;
                unheard = true;
            }
        }
        if (!unheard) {
            const bool a_first = p.a->trigger || !p.b->trigger;
            ColliderRecord* first = a_first ? p.a : p.b;
            ColliderRecord* second = a_first ? p.b : p.a;
            trigger_events.push_back({false, false, first, second, body_hearer(*first), body_hearer(*second)});
        }
        --p.a->trigger_pairs;
        --p.b->trigger_pairs;
    }
    std::erase_if(trigger_pairs, [&](const TriggerPair& p) { return p.a == &c || p.b == &c; });
    pairs_left = true;
}

void PhysicsWorld::Impl::dispatch()
{
    if (dispatching)
        return;
    dispatching = true;
    for (;;) {
        if (next_trigger < trigger_events.size()) {
            const TriggerEvent e = trigger_events[next_trigger++];
            if (!e.cancelled)
                deliver(e);
        } else if (next_collision < collision_events.size()) {
            const CollisionEvent e = collision_events[next_collision++];
            deliver(e);
        } else {
            break;
        }
    }
    trigger_events.clear();
    collision_events.clear();
    next_trigger = next_collision = 0;
    retired.clear();
    dispatching = false;
}

void PhysicsWorld::Impl::deliver(const TriggerEvent& e)
{
    // An enter needs both colliders still in the world; a leave is told regardless.
    if (e.enter && (!e.first->alive || !e.second->alive))
        return;
    Collider& first = *e.first->collider;
    Collider& second = *e.second->collider;
    const Receivers first_hears{{&first.game_object(), e.first_body}};
    const Receivers second_hears{{&second.game_object(), e.second_body}};
    if (e.enter) {
        tell(first_hears, "on_trigger_enter", [&](Component& c) { c.on_trigger_enter(second); });
        tell(second_hears, "on_trigger_enter", [&](Component& c) { c.on_trigger_enter(first); });
    } else {
        tell(first_hears, "on_trigger_exit", [&](Component& c) { c.on_trigger_exit(second); });
        tell(second_hears, "on_trigger_exit", [&](Component& c) { c.on_trigger_exit(first); });
    }
}

void PhysicsWorld::Impl::deliver(const CollisionEvent& e)
{
    Receivers r;
    r.objects[0] = e.receiver;
    tell(r, "on_collision_enter", [&](Component& c) { c.on_collision_enter(e.collision); });
}

}
