#pragma once
// A payment into the balance shows "+R$ 1.500" (the amount in the currency format)
// on the label `Aviso`, whose object switches itself off again after a while.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class AvisoDePagamento : public av::Component {
    AV_COMPONENT(AvisoDePagamento)
public:
    av::Ref<av::Text> Aviso;

    void start() override;
    void update() override;

private:
    float m_saldo = 0.0f; // the balance at the last frame
};

// Shows a notice's object anew, so that a notice that hides itself counts its time again.
void mostrar_de_novo(av::GameObject& aviso);
