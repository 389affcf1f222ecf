#pragma once
// Switches on one of its object's children, chosen at random, when it starts (a
// car's optional extras: a roof rack, a spoiler). The other children are left as
// they are.
#include "engine/core/object.h"

class SpawnExtra : public av::Component {
    AV_COMPONENT(SpawnExtra)
public:
    void start() override;
};
