#include "jobs/distancia.h"
#include "engine/core/log.h"
#include "engine/platform/number_format.h"
#include "engine/scene/registry.h"

// Writes the button's flag every frame, also when it does not change.
void Distancia::update()
{
    const float d = av::distance(transform().position(), PontoB->transform.position());
    av::log::write(av::format::general(d));
    Botao->set_active(d <= Distacia);
}

AV_REGISTER(Distancia, av::field("Distacia", &Distancia::Distacia), av::field("PontoB", &Distancia::PontoB),
            av::field("Botao", &Distancia::Botao))
