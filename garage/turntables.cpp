#include "garage/turntables.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

namespace {

// The turn composes with the local orientation, so it is about the object's own axis.
void spin(av::Transform& transform, const av::Vec3& axis, float velocidade)
{
    transform.rotate(axis, av::time().delta * 10.0f * velocidade, av::Space::Self);
}

}

void Rotacao::update() { spin(transform(), av::world_forward, velocidade); }

void RotacaoCarro::update() { spin(transform(), av::world_up, velocidade); }

AV_REGISTER(Rotacao, av::field("velocidade", &Rotacao::velocidade))
AV_REGISTER(RotacaoCarro, av::field("velocidade", &RotacaoCarro::velocidade))
