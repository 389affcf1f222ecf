#include "traffic/ai_otimization.h"
#include "engine/physics/collider.h"
#include "engine/scene/registry.h"

void AIOtimization::switch_all(bool active)
{
    for (std::size_t i = 0; i < objects.size(); ++i)
        objects[i]->set_active(active);
}

// The collider's own object must carry the tag, not only its body's.
void AIOtimization::on_trigger_enter(av::Collider& other)
{
    if (other.game_object().compare_tag("Player"))
        switch_all(true);
}

void AIOtimization::on_trigger_exit(av::Collider& other)
{
    if (other.game_object().compare_tag("Player"))
        switch_all(false);
}

AV_REGISTER(AIOtimization, av::field("objects", &AIOtimization::objects))
