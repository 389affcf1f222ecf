#pragma once
// Turntables: each spins its own object at 10 × velocidade degrees per second of
// scaled game time, Rotacao about the object's local z axis (flat pieces such as
// an icon facing the camera), RotacaoCarro about its local y axis (a car on its
// stand). Both live here because they differ only in the axis.
#include "engine/core/object.h"

class Rotacao : public av::Component {
    AV_COMPONENT(Rotacao)
public:
    float velocidade = 20.0f; // 200 degrees per second

    void update() override;
};

class RotacaoCarro : public av::Component {
    AV_COMPONENT(RotacaoCarro)
public:
    float velocidade = 20.0f; // 200 degrees per second

    void update() override;
};
