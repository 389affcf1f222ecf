#include "engine/scene/state_dump.h"
#include "engine/core/log.h"
#include "engine/platform/preference_store.h"
#include "engine/scene/registry.h"

namespace av {

static Json dump_object(const GameObject& o)
{
    Json components = Json::array();
    for (auto& c : o.components()) {
        Json entry = {{"type", c->class_name()}, {"enabled", c->enabled()}};
        if (const ComponentInfo* info = registry::find(c->class_name())) {
            Json fields = Json::object();
            for (auto& f : info->fields)
                fields[f.name] = f.write(*c);
            entry["fields"] = std::move(fields);
        }
        components.push_back(std::move(entry));
    }
    return {{"path", o.path()},
            {"active", o.active_self()},
            {"active_in_hierarchy", o.active_in_hierarchy()},
            {"tag", o.tag},
            {"layer", o.layer},
            {"position", Codec<Vec3>::write(o.transform.position())},
            {"rotation", Codec<Vec3>::write(o.transform.euler_angles())},
            {"components", std::move(components)}};
}

Json dump_state(World& world)
{
    Json objects = Json::array();
    world.for_each_object([&](GameObject& o) { objects.push_back(dump_object(o)); });

    Json class_values = Json::object();
    for (auto& v : registry::class_values())
        class_values[v.name] = v.write();

    Json preferences = Json::object();
    try {
        for (auto& [key, value] : world.preferences().entries())
            preferences[key] = float_json(value);
    } catch (const Failure&) {
    }

    return {{"frame", world.time().frame},
            {"time", world.time().since_start},
            {"scene", world.active_scene().name},
            {"objects", std::move(objects)},
            {"class_values", std::move(class_values)},
            {"preferences", std::move(preferences)},
            {"log", log::captured()}};
}

}
