#pragma once
// The state dump of the headless runner: every object with its flags, world pose
// and component fields, the class-wide values, the preference store and the log.
// Keys are sorted and floats printed as their shortest text, so the same run gives
// the same bytes.
#include "engine/core/world.h"
#include "engine/scene/load_context.h"

#include <string>

namespace av {

Json dump_state(World& world);

// JSON text with one key a line and arrays of plain values on one line.
std::string dump_text(const Json& value);

}
