#include "car/susp_ar.h"
#include "engine/scene/registry.h"

void SuspAr::start()
{
    ALTURA = 0.0f;
    alturaInicial = rodas[0]->suspension_distance;
    Alltura->set_value(ALTURA);
}

void SuspAr::update()
{
    // The value is read before the range is set, so a value that the new range
    // moves takes effect one frame later.
    ALTURA = Alltura->value();
    Alltura->set_min_value(min);
    Alltura->set_max_value(max);
    for (std::size_t i = 0; i < rodas.size(); ++i)
        rodas[i]->suspension_distance = av::clamp(alturaInicial + ALTURA, 0.0f, 10.0f);
}

AV_REGISTER(SuspAr, av::field("ALTURA", &SuspAr::ALTURA), av::field("alturaInicial", &SuspAr::alturaInicial),
            av::field("rodas", &SuspAr::rodas), av::field("Alltura", &SuspAr::Alltura), av::field("max", &SuspAr::max),
            av::field("min", &SuspAr::min))
