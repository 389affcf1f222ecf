/*
 * Prepares a town with a fixed set of traffic: load_town fills the world and turns its spawning
 * off, streets collects the start and end waypoints, nearest can narrow that list to one area, and
 * place_cars puts cars on the result. load_town has to succeed first, since streets and place_cars
 * look up objects in the world it fills. A Street holds plain pointers into that world, so it is
 * good only while those objects exist.
 */
#include "bench/town/town_traffic.h"

#include "engine/ui/widgets.h"
#include "traffic/ai_instantiate.h"
#include "traffic/ai_waypoint.h"

#include <algorithm>

namespace bench {

std::string load_town(av::World& world, av::SceneManager& scenes)
{
    if (auto errors = scenes.load_now("cidade"); !errors.empty())
        return errors.front().text();
    world.frame(1.0f / 60.0f);
    // The player starts at the dealer with the car everyone owns: the town then has its
    // driving HUD and the car that the traffic keeps its distance to.
    if (av::GameObject* start = world.find("Começar"))
        if (auto* button = start->get_component<av::Button>())
            button->click();
    world.frame(1.0f / 60.0f);
    // Spawning off: every spawn point, whether the town has its traffic on yet or not.
    world.for_each_object([](av::GameObject& o) {
        if (auto* spawn = o.get_component<AIInstantiate>())
            spawn->set_enabled(false);
    });
    if (av::GameObject* controller = world.find("Trafego"))
        controller->set_active(false);
    return {};
}

// A street's first waypoint ends in "S" and leads to its last alone.
std::vector<Street> streets(av::World& world)
{
    std::vector<Street> out;
    world.for_each_object([&](av::GameObject& o) {
        // back() on an empty string is undefined, so unnamed objects are ruled out first.
        if (o.name.empty() || o.name.back() != 'S')
            return;
        // A start with no successor or with several is skipped, which also keeps index 0 in range.
        if (auto* w = o.get_component<AIWaypoint>(); w && w->nextWaypoint.size() == 1)
            out.push_back({&o, w->nextWaypoint[0].get()});
    });
    return out;
}

std::vector<Street> nearest(std::vector<Street> streets, const av::Vec3& point, std::size_t count)
{
    const auto distance = [&](const Street& s) {
        return glm::length((s.from->transform.position() + s.to->transform.position()) * 0.5f - point);
    };
    // Stable, so streets at equal distances keep the order they came in.
    std::stable_sort(streets.begin(), streets.end(), [&](const Street& a, const Street& b) { return distance(a) < distance(b); });
    streets.resize(std::min(count, streets.size()));
    return streets;
}

std::vector<AIVehicle*> place_cars(av::World& world, av::SceneManager& scenes, const std::vector<Street>& streets, int cars)
{
    av::GameObject* player = world.find_with_tag("Player");
    const char* templates[] = {"trafego_sedan", "trafego_sedan", "trafego_hatch", "trafego_picape"};
    const int lanes = static_cast<int>(streets.size());
    // Rounded up: 10 cars on 4 streets make 3 slots a street, and the last two streets fill only 2
    // of them. The division needs at least one street.
    const int per_lane = (cars + lanes - 1) / lanes;
    std::vector<AIVehicle*> out;
    for (int i = 0; i < cars; ++i) {
        const Street& street = streets[static_cast<std::size_t>(i % lanes)];
        const int slot = i / lanes;
        const av::Vec3 a = street.from->transform.position(), b = street.to->transform.position();
        const float along = (static_cast<float>(slot) + 0.5f) / static_cast<float>(per_lane);
        // Cars sit at the middles of equal slots, within 3% to 97% of the street, clear of both
        // waypoints. With 3 slots, along is 1/6, 1/2 and 5/6, which gives about 0.19, 0.5 and 0.81
        // of the length.
        const av::Vec3 at = a + (b - a) * (0.03f + 0.94f * along);
        av::GameObject& car = scenes.instantiate(*scenes.find_template(templates[i % 4]), at, av::look_rotation(b - a));
        auto* v = car.get_component<AIVehicle>();
        v->LookAt.reset(street.to);
        v->player.reset(player);
        v->distanceToDestroy = 1 << 30;
        v->velocity = static_cast<float>(v->maxVelocity);
        out.push_back(v);
    }
    return out;
}

}
