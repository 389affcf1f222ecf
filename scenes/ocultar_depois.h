#pragma once
// A notice that goes away by itself: each time its object comes on, it switches the
// object off again `Segundos` later (scaled game time).
#include "engine/core/object.h"
#include "engine/core/routine.h"

class OcultarDepois : public av::Component {
    AV_COMPONENT(OcultarDepois)
public:
    float Segundos = 4.0f;

    void on_enable() override;

private:
    av::Routine Esperar(float segundos);
};
