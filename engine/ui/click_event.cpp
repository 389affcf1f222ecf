/*
 * Runs what a click sets off and converts its bindings between scene JSON and memory. Reading
 * checks each binding against the live target object and the component registry, so a wrong name
 * is reported at load time; invoke then finds the operation again by name and calls it. Listeners
 * added at run time are kept in a separate list, which neither read nor write touches.
 */
#include "engine/ui/click_event.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace av {

void ClickEvent::add_listener(Component& owner, const char* step, std::function<void()> call)
{
    // Only the pointer to the step text is kept, so the text must live as long as the listener; a
    // string literal does.
    m_listeners.push_back({Ref<Component>(owner), step, std::move(call)});
}

void ClickEvent::invoke()
{
    // Bindings first, then run-time listeners, each in the order they were added.
    // Copies: a call may add listeners to this very event.
    const auto bindings_now = bindings;
    // A binding whose target reads as null, or whose operation the registry does not find, is
    // passed over and the next one runs.
    for (const ClickBinding& b : bindings_now) {
        Component* target = b.target.get();
        if (!target)
            continue;
        const ComponentInfo* info = registry::find(target->class_name());
        const OperationInfo* op = info ? info->operation(b.operation) : nullptr;
        if (op)
            World::guarded(*target, op->name.c_str(), [&] { op->call(*target, b.argument); });
    }
    // This copy is taken after the bindings have run, so a listener added by a binding's operation
    // is still called in this click, while one added by another listener waits for the next.
    const auto listeners_now = m_listeners;
    for (const Listener& l : listeners_now)
        if (Component* owner = l.owner.get())
            World::guarded(*owner, l.step, l.call);
}

// Reads one binding; false (with the error added) when it cannot be made.
static bool read_binding(const Json& b, ClickBinding& binding, LoadContext& c)
{
    if (!b.is_object() || !b.contains("target") || !b.contains("component") || !b.contains("operation")) {
        c.expected("a binding {\"target\", \"component\", \"operation\", \"argument\"}", b);
        return false;
    }
    // One unknown key rejects the whole binding, so a misspelt "argument" is reported and not
    // silently dropped.
    for (auto& [key, value] : b.items())
        if (key != "target" && key != "component" && key != "operation" && key != "argument") {
            LoadContext::Scope at(c, key);
            c.error("unknown key of a binding (keys: target, component, operation, argument)");
            return false;
        }
    GameObject* target = nullptr;
    {
        LoadContext::Scope at(c, "target");
        target = read_object_path(b["target"], c, "an object path");
        if (!target)
            return false;
    }
    const ComponentInfo* info = nullptr;
    Component* component = nullptr;
    {
        LoadContext::Scope at(c, "component");
        const Json& name = b["component"];
        info = name.is_string() ? registry::find(name.get<std::string>()) : nullptr;
        if (!info) {
            c.expected("the name of a component", name);
            return false;
        }
        // The first component of the class is taken; a second one of the same class on that object
        // cannot be named by a binding. The component must already exist here, so the objects have
        // to be built before their fields are read.
        for (auto& comp : target->components())
            if (comp->class_name() == info->name) {
                component = comp.get();
                break;
            }
        if (!component) {
            c.error("\"" + target->path() + "\" has no " + info->name);
            return false;
        }
    }
    {
        LoadContext::Scope at(c, "operation");
        const Json& op = b["operation"];
        if (!op.is_string() || !info->operation(op.get<std::string>())) {
            // Lists the known operations, separated by commas, so that the error shows what could
            // have been written.
            std::string names;
            for (auto& known : info->operations)
                names += (names.empty() ? "" : ", ") + known.name;
            c.expected("an operation of " + info->name + " (" + (names.empty() ? "it has none" : names) + ")", op);
            return false;
        }
        binding.operation = op.get<std::string>();
    }
    if (b.contains("argument")) {
        LoadContext::Scope at(c, "argument");
        if (!b["argument"].is_string()) {
            c.expected("text", b["argument"]);
            return false;
        }
        binding.argument = b["argument"].get<std::string>();
    }
    // The target is set last, once every check has passed. On an earlier return the binding may be
    // half filled, and the caller must drop it.
    binding.target.reset(component);
    return true;
}

// The old bindings go first, so a value that is not an array leaves none. A faulty entry is left
// out with its error, and the entries after it are still read, so one load reports the errors of
// several bindings.
void Codec<ClickEvent>::read(const Json& j, ClickEvent& v, LoadContext& c)
{
    v.bindings.clear();
    if (!j.is_array())
        return c.expected(expected(), j);
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope at(c, i);
        ClickBinding binding;
        if (read_binding(j[i], binding, c))
            v.bindings.push_back(std::move(binding));
    }
}

Json Codec<ClickEvent>::write(const ClickEvent& v)
{
    Json out = Json::array();
    for (const ClickBinding& b : v.bindings) {
        Json entry = {{"target", b.target ? Json(b.target->game_object().path()) : Json(nullptr)},
                      {"component", b.target ? Json(b.target->class_name()) : Json(nullptr)},
                      {"operation", b.operation}};
        // An empty argument is left out; reading an entry without the key gives an empty argument
        // again.
        if (!b.argument.empty())
            entry["argument"] = b.argument;
        out.push_back(std::move(entry));
    }
    return out;
}

}
