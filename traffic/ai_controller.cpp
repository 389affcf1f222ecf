#include "traffic/ai_controller.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

// Done when the controller wakes, so that the spawn points find the player set
// when they copy it at their start; and once more at the controller's own start.
void AIController::find_player()
{
    if (!player)
        player.reset(av::world().find_with_tag("Player"));
}

void AIController::awake() { find_player(); }

void AIController::start()
{
    find_player();
    build_table();
    start_routine("CheckVehicles", CheckVehicles());
}

// Rewrites the weights in place into consecutive intervals: weights 5, 3, 2 give
// (0, 5), (5, 8), (8, 10) and maxRandon 10.
void AIController::build_table()
{
    const int n = static_cast<int>(vehiclesToInstantiate.size());
    for (int i = 0; i < n; ++i) {
        Vehicles& row = vehiclesToInstantiate[i];
        row.minChance = i == 0 ? 0.0f : vehiclesToInstantiate[i - 1].chanceInstantiate;
        row.chanceInstantiate = row.chanceInstantiate + row.minChance;
    }
    // An empty table has no last row: the start stops here, and no count runs.
    maxRandon = vehiclesToInstantiate[n - 1].chanceInstantiate;
}

av::Routine AIController::CheckVehicles()
{
    for (;;) {
        co_await av::wait_seconds(static_cast<float>(timeToCheck));
        canInstantiate = static_cast<int>(av::world().find_all_with_tag("AI").size()) < maxVehicles;
    }
}

AV_REGISTER(AIController, av::field("vehiclesToInstantiate", &AIController::vehiclesToInstantiate),
            av::field("minDistanceToInstantiate", &AIController::minDistanceToInstantiate),
            av::field("distanceToDestroy", &AIController::distanceToDestroy),
            av::field("timeToIntantiate", &AIController::timeToIntantiate),
            av::field("timeToCheck", &AIController::timeToCheck), av::field("canInstantiate", &AIController::canInstantiate),
            av::field("maxVehicles", &AIController::maxVehicles), av::field("maxRandon", &AIController::maxRandon),
            av::field("player", &AIController::player))
