#include "settings/otimizacao.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

void Otimizacao::start() { JOGADOR = av::world().find_with_tag("Player"); }

// A missing player or an empty entry stops the pass at that element: the elements
// before it are switched, those after it are not. The player's place is read once
// a pass: switching the elements on and off moves nothing.
void Otimizacao::update()
{
    if (_OBJETOS.empty())
        return;
    const av::Vec3 player = JOGADOR->transform.position();
    for (std::size_t i = 0; i < _OBJETOS.size(); ++i) {
        av::GameObject& element = *_OBJETOS[i];
        DistanciaDoPlayer = av::distance(player, element.transform.position());
        element.set_active(DistanciaDoPlayer < DistanciaMaxima);
    }
}

AV_REGISTER(Otimizacao, av::field("_OBJETOS", &Otimizacao::_OBJETOS), av::field("JOGADOR", &Otimizacao::JOGADOR),
            av::field("DistanciaDoPlayer", &Otimizacao::DistanciaDoPlayer),
            av::field("DistanciaMaxima", &Otimizacao::DistanciaMaxima))
