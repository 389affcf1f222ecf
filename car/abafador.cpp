#include "car/abafador.h"
#include "engine/scene/registry.h"

void Abafador::start()
{
    Botao->on_click.add_listener(*this, "Abafa", [this] { Abafa(); });
}

void Abafador::Abafa() { io = !io; }

// Writes the volume every frame, also when it does not change.
void Abafador::update() { Audio->set_volume(io ? Volume2 : Volume1); }

AV_REGISTER(Abafador, av::field("Audio", &Abafador::Audio), av::field("Botao", &Abafador::Botao),
            av::field("io", &Abafador::io), av::field("Volume1", &Abafador::Volume1),
            av::field("Volume2", &Abafador::Volume2))
