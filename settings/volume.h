#pragma once
// The volume slider: it shows the volume in force and changes it, and the next runs
// start with what the player chose.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class Volume : public av::Component {
    AV_COMPONENT(Volume)
public:
    av::Ref<av::Slider> Controle;

    void start() override;
};
