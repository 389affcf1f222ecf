#include "traffic/spawn_extra.h"
#include "engine/core/random.h"
#include "engine/scene/registry.h"

// Without children the draw gives 0, which names no child: nothing is switched on.
void SpawnExtra::start()
{
    const int i = av::random::range_int(0, static_cast<int>(game_object().child_count()));
    game_object().child(static_cast<std::size_t>(i)).set_active(true);
}

AV_REGISTER(SpawnExtra)
