#pragma once
// The traffic's controller: the spawn table with its weights, the distances and
// intervals that its spawn points (AIInstantiate, below it in the hierarchy) read,
// and a count of the traffic every timeToCheck seconds that opens or closes
// spawning. The cap is soft: between two counts every spawn point whose
// conditions hold may add a car.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/template.h"

#include <tuple>

// One row of the spawn table. After the controller's start, (minChance,
// chanceInstantiate) is the row's open interval on the line from 0 to maxRandon.
struct Vehicles {
    av::TemplateRef vehiclePrefab;  // its root carries an AIVehicle
    float chanceInstantiate = 0.0f; // as edited: the weight; after start: the interval's upper end
    float minChance = 0.0f;         // computed at start: the interval's lower end

    static auto fields()
    {
        return std::make_tuple(av::field("vehiclePrefab", &Vehicles::vehiclePrefab),
                               av::field("chanceInstantiate", &Vehicles::chanceInstantiate),
                               av::field("minChance", &Vehicles::minChance));
    }
};

class AIController : public av::Component {
    AV_COMPONENT(AIController)
public:
    av::Array<Vehicles> vehiclesToInstantiate;
    int minDistanceToInstantiate = 0; // metres: spawn only when the player is farther
    int distanceToDestroy = 0;        // metres: each new car's removal distance
    int timeToIntantiate = 0;         // seconds between two attempts of a spawn point
    int timeToCheck = 0;              // seconds between two counts
    bool canInstantiate = false;      // the last count's verdict; the scene value until then
    int maxVehicles = 0;
    float maxRandon = 0.0f;           // sum of the weights, computed at start
    av::Ref<av::GameObject> player;   // else the first object tagged "Player"

    void awake() override;
    void start() override;

    av::Routine CheckVehicles();

private:
    void find_player();
    void build_table();
};
