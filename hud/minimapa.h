#pragma once
// The minimap: the streets round the player's car with the car's heading up, the
// car as an arrow in the middle, the guide's route, and the targets (the running
// job's destination, or every job's zone), held on the map's edge when they are
// farther than it shows. The letter N goes round the edge to where north is.
#include "engine/core/object.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"

class Guia;

class Minimapa : public av::Component {
    AV_COMPONENT(Minimapa)
public:
    av::Ref<::Guia> Guia;              // where the route and the targets come from
    av::Ref<av::RectLayout> Norte;     // the letter N
    float Alcance = 250.0f;            // metres from the middle to the edge

    void update() override;
};
