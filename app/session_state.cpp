/*
 * Builds a snapshot of the session as JSON and tells two snapshots apart. session_state() takes
 * the balance and the owned cars from the registry's class values, and the player's car and the
 * active jobs from the world's objects. state_difference() walks the recorded snapshot and looks
 * up the same keys in the replayed one.
 */
#include "app/session_state.h"
#include "engine/scene/registry.h"
#include "engine/vehicle/vehicle_controller.h"

#include <cctype>
#include <optional>

namespace av {
namespace {

// Car n is owned while its saved ownership value "DataGame.Carro<n>Float" (no number
// for car 0) is not 0.
std::optional<int> owned_car(const std::string& name, const Json& value)
{
    // With a value other than 0, "DataGame.Carro3Float" gives 3 and "DataGame.CarroFloat" gives 0,
    // while "DataGame.CarroXFloat" gives nothing. The size test keeps prefix and suffix from
    // overlapping in a short name.
    const std::string prefix = "DataGame.Carro", suffix = "Float";
    if (name.size() < prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 || value == 0)
        return std::nullopt;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    for (char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return number.empty() ? 0 : std::stoi(number);
}

Json player_car(World& world)
{
    // The first tagged object that has a VehicleController counts; without one the car is null.
    for (GameObject* o : world.find_all_with_tag("Player"))
        if (o->get_component<VehicleController>()) {
            const Vec3 p = o->transform.position();
            const Quat q = o->transform.rotation();
            return {{"path", o->path()}, {"position", {p.x, p.y, p.z}}, {"rotation", {q.w, q.x, q.y, q.z}}};
        }
    return nullptr;
}

bool shown(World& world, const std::string& path)
{
    // The lookup uses the last part of the path, so it may find a namesake elsewhere; comparing
    // the whole path rules that out. Without a slash, npos + 1 wraps to 0 and the whole text is
    // the name.
    const GameObject* o = world.find(path.substr(path.rfind('/') + 1)); // active objects only
    return o && o->path() == path;
}

// A job runs while its destination is shown: the jobs' "Point..." objects.
Json active_job(World& world)
{
    const ComponentInfo* jobs = registry::find("Trabalho");
    Json active = Json::array();
    if (!jobs)
        return active;
    world.for_each_object([&](GameObject& o) {
        for (const auto& c : o.components()) {
            if (jobs->name != c->class_name())
                continue;
            for (const FieldInfo& f : jobs->fields) {
                const Json path = f.name.rfind("Point", 0) == 0 ? f.write(*c) : Json();
                if (path.is_string() && shown(world, path.get<std::string>()))
                    active.push_back(path);
            }
        }
    });
    return active;
}

}

Json session_state(World& world)
{
    Json state = {{"balance", nullptr}, {"owned", Json::array()}};
    // The balance stays null when no class value has its name.
    for (const ClassValueInfo& v : registry::class_values()) {
        if (v.name == "DataGame.Result")
            state["balance"] = v.write();
        else if (auto car = owned_car(v.name, v.write()))
            state["owned"].push_back(*car);
    }
    state["car"] = player_car(world);
    state["job"] = active_job(world);
    return state;
}

std::string state_difference(const Json& recorded, const Json& replayed)
{
    std::string difference;
    // Only the recorded keys are walked, so a key that is new in the replay is no difference; a
    // recorded key that the replay lacks is compared as null. Arrays are compared and told whole.
    auto differ = [&](auto& self, const std::string& where, const Json& was, const Json& is) -> void {
        if (was == is)
            return;
        if (was.is_object() && is.is_object()) {
            for (auto& [key, value] : was.items())
                self(self, where + "." + key, value, is.contains(key) ? is[key] : Json());
            return;
        }
        // substr(1) drops the leading dot: ".car.position" is told as "car.position".
        difference += (difference.empty() ? "" : "; ") + where.substr(1) + ": recorded " + was.dump() + ", replayed " +
                      is.dump();
    };
    differ(differ, "", recorded, replayed);
    return difference;
}

}
