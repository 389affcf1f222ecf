#pragma once
// The shipped town "cidade" loaded through the scene manager with its spawning off,
// and AI cars placed on its streets from the traffic templates, already driving:
// the same town for every benchmark that measures it.
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "traffic/ai_vehicle.h"

#include <string>
#include <vector>

namespace bench {

// A street runs from its first waypoint to its last, which the cars head for.
struct Street {
    av::GameObject* from;
    av::GameObject* to;
};

// Loads the town into the scene manager's world (a physics world must be running)
// and runs its first frame; returns the load's first error, if any.
std::string load_town(av::World& world, av::SceneManager& scenes);

// Every street of the town, in the scene's order.
std::vector<Street> streets(av::World& world);
// The `count` streets whose middles are nearest the point, nearest first.
std::vector<Street> nearest(std::vector<Street> streets, const av::Vec3& point, std::size_t count);

// Cars spread evenly over the streets, each under way towards its street's end.
std::vector<AIVehicle*> place_cars(av::World& world, av::SceneManager& scenes, const std::vector<Street>& streets, int cars);

}
