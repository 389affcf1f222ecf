/*
 * Flips the object's own active flag, whatever state its parents are in.
 */
#include "hud/alternar.h"
#include "engine/scene/registry.h"

void Alternar::alternar() { Objeto->set_active(!Objeto->active_self()); }

AV_REGISTER(Alternar, av::field("Objeto", &Alternar::Objeto), av::operation("Alternar", &Alternar::alternar))
