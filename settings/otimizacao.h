#pragma once
// Distance culling: every frame, each listed object is active while it is closer to
// the player than DistanciaMaxima, and inactive otherwise.
#include "engine/core/object.h"

class Otimizacao : public av::Component {
    AV_COMPONENT(Otimizacao)
public:
    av::Array<av::Ref<av::GameObject>> _OBJETOS;
    av::Ref<av::GameObject> JOGADOR;  // found at the start step, whatever the scene set
    float DistanciaDoPlayer = 0.0f;   // the distance measured last
    float DistanciaMaxima = 100.0f;

    void start() override;
    void update() override;
};
