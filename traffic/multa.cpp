#include "traffic/multa.h"
#include "engine/physics/collider.h"
#include "engine/scene/registry.h"
#include "traffic/traffic_lights.h"

void Multa::on_trigger_enter(av::Collider& other)
{
    if (!other.game_object().compare_tag("Player"))
        return;
    // Own object first, then the nearest ancestor; a zone outside any group fails here.
    av::Ref<TrafficLights> group(game_object().get_component_in_parent<TrafficLights>());
    group.checked();
}

AV_REGISTER(Multa)
