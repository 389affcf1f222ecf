// The car accessories' content checks for `avenida check`: references that the
// panels, lights, suspension and muffler use but the scene leaves out. At run time
// each one stops every frame tick, or the start, at that step.
#include "car/abafador.h"
#include "car/leds.h"
#include "car/painel_abertura.h"
#include "car/susp_ar.h"
#include "car/teste_susp_ui.h"
#include "engine/scene/content_checks.h"

#include <string>

namespace {

// A template because the references checked here point to different types; all it needs is their
// test for being set. An unset one adds a warning and the check goes on, so one object can report
// several.
template <class Ref> void require(av::ContentCheck& check, const av::GameObject& o, const std::string& field,
                                  const Ref& ref, const char* why)
{
    if (!ref)
        check.warn(o, field + " is not set: " + why);
}

void accessories(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        // Panels are found by their base class, going through all components, so that one loop
        // covers the six panel classes and an object that carries more than one. An unset myButton
        // gets no warning, since the panel's start looks the button up by name.
        for (auto& c : o.components()) {
            auto* panel = dynamic_cast<PainelAbertura*>(c.get());
            if (panel)
                require(check, o, std::string(panel->class_name()) + ".PortaMalas", panel->PortaMalas,
                        "the panel never moves");
        }
        if (auto* l = o.get_component<Leds>()) {
            // These consequences follow the order of Leds::update: LuzesNormais is used first,
            // then the signals, then LuzFreio, which comes just before the "l" key is read.
            require(check, o, "LuzesNormais", l->LuzesNormais, "every frame tick stops before the signals");
            require(check, o, "LuzPiscaEsq", l->LuzPiscaEsq, "the frame tick stops in the turn signals");
            require(check, o, "LuzPiscaDir", l->LuzPiscaDir, "the frame tick stops in the turn signals");
            require(check, o, "LuzFreio", l->LuzFreio, "the brake light and the headlight key never work");
        }
        if (auto* s = o.get_component<SuspAr>()) {
            if (s->rodas.empty())
                check.warn(o, "rodas is empty: the start cannot read the first wheel's distance");
            // SuspAr::update sets the wheels in list order, so those before an unset entry still
            // get their distance.
            for (std::size_t i = 0; i < s->rodas.size(); ++i)
                require(check, o, "rodas entry " + std::to_string(i), s->rodas.at(i),
                        "the frame tick stops there");
            require(check, o, "Alltura", s->Alltura, "every frame tick stops before the wheels");
            // Both fields default to 0, so this catches a range that was never filled in.
            if (s->min == 0.0f && s->max == 0.0f)
                check.warn(o, "min and max are both 0: the slider's range collapses and the height never changes");
        }
        if (auto* t = o.get_component<TesteSuspUI>()) {
            require(check, o, "sliderSusp", t->sliderSusp, "every frame tick stops before the wheels");
            require(check, o, "colliders.FL", t->colliders.FL, "every frame tick stops before the wheels");
            // The left wheel is written first, so it still follows the slider when only FR is
            // unset.
            require(check, o, "colliders.FR", t->colliders.FR, "the right wheel is never set");
        }
        if (auto* a = o.get_component<Abafador>()) {
            require(check, o, "Audio", a->Audio, "the volume is never set");
            require(check, o, "Botao", a->Botao, "the muffler cannot be switched");
        }
    });
}

}

AV_CONTENT_CHECK(car_accessories, accessories)
