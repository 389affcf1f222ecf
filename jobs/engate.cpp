#include "jobs/engate.h"
#include "engine/scene/registry.h"

// The pieces keep their local place, which the scene gives relative to a car.
void Engate::start()
{
    for (std::size_t k = 0; k < Equipamento.size(); ++k)
        Equipamento[k]->set_parent(&game_object(), false);
}

AV_REGISTER(Engate, av::field("Equipamento", &Engate::Equipamento))
