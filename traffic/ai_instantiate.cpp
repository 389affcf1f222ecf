#include "traffic/ai_instantiate.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"
#include "traffic/ai_vehicle.h"

void AIInstantiate::start()
{
    // The spawn point's own object is not searched.
    av::GameObject* parent = game_object().parent();
    controller.reset(parent ? parent->get_component_in_parent<AIController>() : nullptr);
    player = controller->player;
}

// Every activation starts over with a new random first wait.
void AIInstantiate::on_enable() { start_routine("InstantiateVehicle", InstantiateVehicle()); }

void AIInstantiate::on_disable() { stop_all_routines(); }

void AIInstantiate::on_trigger_enter(av::Collider&) { ++currentColliders; }

void AIInstantiate::on_trigger_exit(av::Collider&)
{
    if (currentColliders > 0)
        --currentColliders;
}

av::Routine AIInstantiate::InstantiateVehicle()
{
    co_await av::wait_seconds(static_cast<float>(av::random::range_int(0, 10)));
    for (;;) {
        co_await av::wait_seconds(static_cast<float>(controller->timeToIntantiate));
        attempt();
    }
}

// One attempt: the spot must be free, the cap open, and the player farther than
// minDistanceToInstantiate but nearer than distanceToDestroy + 50.
void AIInstantiate::attempt()
{
    if (currentColliders != 0 || !controller->canInstantiate)
        return;
    const float d = av::distance(transform().position(), player->transform.position());
    if (!(d > static_cast<float>(controller->minDistanceToInstantiate) &&
          d < static_cast<float>(controller->distanceToDestroy + 50)))
        return;
    const float r = av::random::range_float(0.0f, controller->maxRandon);
    // Every row is tested: with negative weights intervals overlap and each one the
    // draw falls into makes a car. A draw on an interval's end makes none.
    av::Array<Vehicles>& rows = controller->vehiclesToInstantiate;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Vehicles& row = rows[i];
        if (!(row.minChance < r && r < row.chanceInstantiate))
            continue;
        av::GameObject& car = av::SceneManager::current().instantiate(*row.vehiclePrefab, transform().position(),
                                                                      transform().rotation());
        AIVehicle& vehicle = av::Ref<AIVehicle>(car.get_component<AIVehicle>()).checked();
        vehicle.distanceToDestroy = controller->distanceToDestroy;
        vehicle.LookAt = nextWaypoint;
        vehicle.player = player;
    }
}

AV_REGISTER(AIInstantiate, av::field("controller", &AIInstantiate::controller),
            av::field("nextWaypoint", &AIInstantiate::nextWaypoint),
            av::field("currentColliders", &AIInstantiate::currentColliders), av::field("player", &AIInstantiate::player))
