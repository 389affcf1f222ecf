/*
 * Only asks the world to quit; nothing is saved or torn down here.
 */
#include "scenes/sair_do_jogo.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

void SairDoJogo::Sair() { av::world().request_quit(); }

AV_REGISTER(SairDoJogo, av::operation("Sair", &SairDoJogo::Sair))
