#pragma once
// A countdown in fixed ticks: the count falls by 10 at every fixed tick, and once it
// reaches 1 or less it is held at 1, the button is shown and the label reads 1 with
// one decimal, again at every later fixed tick. It is not tied to seconds: its
// length follows the physics rate.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class Contagem : public av::Component {
    AV_COMPONENT(Contagem)
public:
    float NumeroContador = 0.0f;
    av::Ref<av::GameObject> Botao;
    av::Ref<av::Text> TextoContador;

    void fixed_update() override;
};
