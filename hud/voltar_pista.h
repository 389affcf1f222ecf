#pragma once
// Back on the road (the HUD's button and the key R): puts the player's car (the
// active "Player" with a VehicleController) upright and standing still on the
// nearest point of the town's lanes, facing the way the lane runs there, let down
// onto the ground below it. The lanes are the waypoint chains under `Vias` (Ruas).
// Whatever job runs goes on: nothing but the car moves.
#include "engine/core/object.h"

class VoltarPista : public av::Component {
    AV_COMPONENT(VoltarPista)
public:
    av::Ref<av::GameObject> Vias; // the waypoints' parent
    float Altura = 0.1f;          // metres above the ground the car is let down from

    void Voltar();
};
