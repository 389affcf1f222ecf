#include "scenes/ocultar_depois.h"
#include "engine/scene/registry.h"

// A routine ends with its object, so each showing waits its own full time.
void OcultarDepois::on_enable() { start_routine("Esperar", Esperar(Segundos)); }

av::Routine OcultarDepois::Esperar(float segundos)
{
    co_await av::wait_seconds(segundos);
    game_object().set_active(false);
}

AV_REGISTER(OcultarDepois, av::field("Segundos", &OcultarDepois::Segundos))
