#pragma once
// The speedometer: every frame, a body's speed in whole km/h into a label ("72 km/h").
#include "engine/core/handle.h"
#include "engine/core/object.h"

namespace av {

class Rigidbody;
class Text;

class Velocimetro final : public Component {
    AV_COMPONENT(Velocimetro)
public:
    Ref<Rigidbody> body; // the car
    Ref<Text> label;

    void update() override;
};

}
