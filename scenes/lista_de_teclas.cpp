/*
 * Toggles one panel from the keyboard and lets a button close it, keeping no state of its own.
 */
#include "scenes/lista_de_teclas.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "scenes/pausa.h"

void ListaDeTeclas::update()
{
    // Where a Pausa exists, one F1 press would otherwise act on both components.
    if (!av::keyboard().key_down("f1") || av::world().find_component<Pausa>())
        return;
    // Reading the panel's own state keeps F1 right after Fechar() has closed it.
    Painel->set_active(!Painel->active_self());
}

void ListaDeTeclas::Fechar() { Painel->set_active(false); }

AV_REGISTER(ListaDeTeclas, av::field("Painel", &ListaDeTeclas::Painel), av::operation("Fechar", &ListaDeTeclas::Fechar))
