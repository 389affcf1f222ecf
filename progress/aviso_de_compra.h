#pragma once
// Confirms a purchase: when a car becomes owned in the same frame in which the
// balance goes down, the label `Aviso` says which (`Nomes`, by car index) and its
// object switches itself off again after a while.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

#include <string>
#include <vector>

class AvisoDeCompra : public av::Component {
    AV_COMPONENT(AvisoDeCompra)
public:
    av::Ref<av::Text> Aviso;
    av::Array<std::string> Nomes;

    void start() override;
    void update() override;

private:
    void lembrar();
    float m_saldo = 0.0f;
    std::vector<bool> m_meus; // the cars owned at the last frame
};
