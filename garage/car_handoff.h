#pragma once
// The chosen car's way from a garage to the town. A garage's start switches on the
// scene's stand-in for the chosen car; its CarroEscolhido remembers which of the
// town's cars that is, in a class-wide value that outlives the garage scene. In the
// town, ChegadaDaGaragem (beside the dealer's SeleçaoCarros) takes that car and starts
// it as the dealer's own start button does, so the player drives off in the car
// chosen in the garage instead of choosing again.
#include "engine/core/object.h"

class CarroEscolhido : public av::Component {
    AV_COMPONENT(CarroEscolhido)
public:
    static inline int aCaminho = -1; // the town's car on its way there; -1: none
    int Carro = 0;                   // which of the town's cars this stand-in is

    void on_enable() override;
};

class ChegadaDaGaragem : public av::Component {
    AV_COMPONENT(ChegadaDaGaragem)
public:
    void start() override;
};
