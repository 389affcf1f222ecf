#pragma once
// The jobs' equipment (the backpack and parcel, the trailer with its cargo) rides
// on whichever car the player drives: every drivable car carries an Engate, and
// the one that starts takes the equipment onto itself, each piece where it sits on
// a car, so every job looks the same with every car.
#include "engine/core/object.h"

class Engate : public av::Component {
    AV_COMPONENT(Engate)
public:
    av::Array<av::Ref<av::GameObject>> Equipamento;

    void start() override;
};
