#pragma once
// A point of the road network: a trigger volume that hands the car heading for it
// one of the waypoints that may follow, at random. Cars that cross it on the way
// to another waypoint keep their target.
#include "engine/core/object.h"

class AIWaypoint : public av::Component {
    AV_COMPONENT(AIWaypoint)
public:
    av::Array<av::Ref<av::GameObject>> nextWaypoint; // must not be empty

    void on_trigger_enter(av::Collider& other) override;
};
