#include "engine/vehicle/velocimetro.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"

#include <cmath>
#include <string>

namespace av {

// The speed whatever the direction, so reversing reads as positive too.
void Velocimetro::update()
{
    const float kmh = glm::length(body->velocity()) * 3.6f;
    label->text = std::to_string(std::lround(kmh)) + " km/h";
}

}

using namespace av;
AV_REGISTER(Velocimetro, field("body", &Velocimetro::body), field("label", &Velocimetro::label))
