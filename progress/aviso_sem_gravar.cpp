/*
 * Works out the notice's visibility anew each frame, so it goes away once saving works again.
 */
#include "progress/aviso_sem_gravar.h"
#include "engine/core/world.h"
#include "engine/platform/preference_store.h"
#include "engine/scene/registry.h"

void AvisoSemGravar::update()
{
    av::World& w = av::world();
    // Having no store at all also shows the notice, and the || then keeps preferences() from being
    // called.
    Aviso->set_active(!w.has_preferences() || !w.preferences().saving());
}

AV_REGISTER(AvisoSemGravar, av::field("Aviso", &AvisoSemGravar::Aviso))
