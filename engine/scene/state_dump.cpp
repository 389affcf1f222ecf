/*
 * Turns the state of a World into one JSON value and turns JSON into readable text. dump_state
 * gathers the objects through dump_object and adds the class-wide values, the preferences and the
 * captured log; dump_text is a separate step that takes any JSON value and lays it out through the
 * recursive write_text. The initializer at the end registers the time scale with the registry, so
 * dump_state picks it up together with the other class values.
 */
#include "engine/scene/state_dump.h"
#include "engine/core/log.h"
#include "engine/platform/preference_store.h"
#include "engine/scene/registry.h"

#include <algorithm>

namespace av {

static Json dump_object(const GameObject& o)
{
    Json components = Json::array();
    for (auto& c : o.components()) {
        Json entry = {{"type", c->class_name()}, {"enabled", c->enabled()}};
        // A class that the registry does not know still gets an entry, with its type and enabled
        // flag but no "fields" key.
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

// Writes v at the given depth without a line break after it, so the caller places commas and
// breaks. Only objects with keys, and arrays holding at least one object or array, spread over
// lines: {"a": [1, 2]} becomes an opening brace, the line "a": [1, 2] indented by two spaces, and
// a closing brace. An empty object falls through to the last branch and prints as {}.
static void write_text(const Json& v, std::string& out, int depth)
{
    auto plain = [](const Json& x) { return !x.is_object() && !x.is_array(); };
    auto indent = [&](int d) { out.append(static_cast<std::size_t>(d) * 2, ' '); };
    if (v.is_object() && !v.empty()) {
        out += "{\n";
        std::size_t i = 0;
        for (auto& [key, value] : v.items()) {
            indent(depth + 1);
            out += Json(key).dump() + ": ";
            write_text(value, out, depth + 1);
            out += ++i < v.size() ? ",\n" : "\n";
        }
        indent(depth);
        out += "}";
    } else if (v.is_array() && !v.empty() && !std::all_of(v.begin(), v.end(), plain)) {
        out += "[\n";
        for (std::size_t i = 0; i < v.size(); ++i) {
            indent(depth + 1);
            write_text(v[i], out, depth + 1);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        indent(depth);
        out += "]";
    } else if (v.is_array()) {
        out += "[";
        for (std::size_t i = 0; i < v.size(); ++i)
            out += (i ? ", " : "") + v[i].dump(-1, ' ', false, Json::error_handler_t::replace);
        out += "]";
    } else {
        // The replace handler puts a substitute character in place of invalid UTF-8, where the
        // default handler would throw and lose the whole dump.
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

std::string dump_text(const Json& value)
{
    std::string out;
    write_text(value, out, 0);
    out += "\n";
    return out;
}

Json dump_state(World& world)
{
    Json objects = Json::array();
    world.for_each_object([&](GameObject& o) { objects.push_back(dump_object(o)); });

    Json class_values = Json::object();
    for (auto& v : registry::class_values())
        class_values[v.name] = v.write();

    Json preferences = Json::object();
    // A preference store that throws a Failure does not stop the dump: the preferences keep what
    // was gathered until then, which is nothing if entries() itself threw.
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

// The game's clock beside the class-wide values: a paused game shows 0.
namespace {
// The variable exists only so that its initializer runs at program start. The inner function runs
// later, each time the values are written, so it looks for a world at that moment and gives 1 when
// there is none.
[[maybe_unused]] const bool time_scale_in_dump = [] {
    av::registry::add_class_value({"Time.timeScale", [] {
        return av::float_json(av::World::exists() ? av::World::current().time().scale : 1.0f);
    }});
    return true;
}();
}
