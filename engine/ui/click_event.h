#pragma once
// A button's click: the scene's bindings (a component operation with an optional
// text argument) and the listeners that components add at run time. Each call runs
// under the engine's catch, so one failing listener does not stop the others.
#include "engine/core/handle.h"
#include "engine/scene/field_codec.h"

#include <functional>
#include <string>
#include <vector>

namespace av {

struct ClickBinding {
    Ref<Component> target;
    std::string operation;
    std::string argument;
};

class ClickEvent {
public:
    // A listener owned by a component; the failure log names the component and `step`.
    void add_listener(Component& owner, const char* step, std::function<void()> call);
    void invoke();
    std::size_t listener_count() const { return m_listeners.size(); }

    std::vector<ClickBinding> bindings;

private:
    struct Listener {
        Ref<Component> owner;
        const char* step;
        std::function<void()> call;
    };
    std::vector<Listener> m_listeners;
};

template <> struct Codec<ClickEvent> {
    static std::string expected()
    {
        return "an array of bindings {\"target\": object path, \"component\": name, \"operation\": name, "
               "\"argument\": text (optional)}";
    }
    static void read(const Json& j, ClickEvent& v, LoadContext& c);
    static Json write(const ClickEvent& v);
};

}
