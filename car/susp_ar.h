#pragma once
// The air suspension: every frame the slider's value is added to the suspension
// distance the first wheel had at activation, and every wheel gets the sum,
// clamped to 0..10. The slider's range is written every frame too.
#include "engine/core/object.h"
#include "engine/physics/wheel_collider.h"
#include "engine/ui/widgets.h"

class SuspAr : public av::Component {
    AV_COMPONENT(SuspAr)
public:
    float ALTURA = 0.0f;        // the slider's value, copied every frame
    float alturaInicial = 0.0f; // the first wheel's distance at activation
    av::Array<av::Ref<av::WheelCollider>> rodas;
    av::Ref<av::Slider> Alltura;
    float max = 0.0f;
    float min = 0.0f;

    void start() override;
    void update() override;
};
