#pragma once
// Shows a button while this object is within a distance of a point, and logs the
// measured distance every frame.
#include "engine/core/object.h"

class Distancia : public av::Component {
    AV_COMPONENT(Distancia)
public:
    float Distacia = 0.0f;
    av::Ref<av::GameObject> PontoB;
    av::Ref<av::GameObject> Botao;

    void update() override;
};
