#pragma once
// A spawn point: a trigger volume on the road, below an AIController. While it is
// active it tries, every timeToIntantiate seconds after a random first wait, to
// create one car chosen by weight at its own position and rotation: only when
// nothing is inside its volume, the controller allows it, and the player is
// neither too near nor too far.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "traffic/ai_controller.h"

class AIInstantiate : public av::Component {
    AV_COMPONENT(AIInstantiate)
public:
    av::Ref<AIController> controller;    // found at start on the parent or above
    av::Ref<av::GameObject> nextWaypoint; // the first waypoint of every car made here
    int currentColliders = 0;            // colliders inside the volume, never below 0
    av::Ref<av::GameObject> player;      // copied from the controller at start

    void start() override;
    void on_enable() override;
    void on_disable() override;
    void on_trigger_enter(av::Collider& other) override;
    void on_trigger_exit(av::Collider& other) override;

    av::Routine InstantiateVehicle();

private:
    void attempt();
};
