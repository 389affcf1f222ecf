/*
 * Advances a car along its route by overwriting its LookAt from the trigger callback.
 */
#include "traffic/ai_waypoint.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/scene/registry.h"
#include "traffic/ai_vehicle.h"

void AIWaypoint::on_trigger_enter(av::Collider& other)
{
    av::GameObject& car = other.game_object();
    if (!car.compare_tag("AI"))
        return;
    AIVehicle& vehicle = av::Ref<AIVehicle>(car.get_component<AIVehicle>()).checked();
    // By identity: the car must be heading for this very object.
    if (vehicle.LookAt.get() != &game_object())
        return;
    // From here on a repeated contact by the same car fails the identity test above, unless this
    // object was drawn.
    vehicle.LookAt = nextWaypoint[av::random::range_int(0, static_cast<int>(nextWaypoint.size()))];
}

AV_REGISTER(AIWaypoint, av::field("nextWaypoint", &AIWaypoint::nextWaypoint))
