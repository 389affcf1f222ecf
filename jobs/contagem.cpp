#include "jobs/contagem.h"
#include "engine/platform/number_format.h"
#include "engine/scene/registry.h"

void Contagem::fixed_update()
{
    NumeroContador = NumeroContador - 10.0f;
    if (NumeroContador > 1.0f)
        return;
    // Run out: hidden by other means, the button comes back at the next fixed tick.
    Botao->set_active(true);
    NumeroContador = 1.0f;
    TextoContador->text = av::format::fixed1(NumeroContador);
}

AV_REGISTER(Contagem, av::field("NumeroContador", &Contagem::NumeroContador), av::field("Botao", &Contagem::Botao),
            av::field("TextoContador", &Contagem::TextoContador))
