/*
 * Sets the slider to 0.3 at the start, then copies its value to the left and right wheels'
 * suspension distance on every update.
 */
#include "car/teste_susp_ui.h"
#include "engine/scene/registry.h"

void TesteSuspUI::start() { sliderSusp->set_value(0.3f); }

void TesteSuspUI::update()
{
    colliders.FL->suspension_distance = sliderSusp->value();
    colliders.FR->suspension_distance = sliderSusp->value();
}

AV_REGISTER(TesteSuspUI, av::field("sliderSusp", &TesteSuspUI::sliderSusp),
            av::field("distance", &TesteSuspUI::distance), av::field("colliders", &TesteSuspUI::colliders),
            av::field("mesh", &TesteSuspUI::mesh))
