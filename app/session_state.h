#pragma once
// What a recording checks its replay against: the player's progress and where the
// session stands. The balance, the cars owned, the player's car's pose and the active
// job's destination; floats as they are, so that a replay that drifts by one bit is told.
#include "engine/core/world.h"
#include "engine/scene/load_context.h"

#include <string>

namespace av {

Json session_state(World& world);

// "" when the replay's state is the recorded one, else what differs:
// "balance: recorded 21500, replayed 20000; car.position: recorded [...], replayed [...]".
std::string state_difference(const Json& recorded, const Json& replayed);

}
