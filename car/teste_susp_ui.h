#pragma once
// A test bench for the suspension: the slider's value goes straight to the two front
// wheels' suspension distance, with no offset and no clamping of its own.
#include "engine/core/object.h"
#include "engine/physics/wheel_collider.h"
#include "engine/ui/widgets.h"

#include <tuple>

struct CollidersWheels {
    av::Ref<av::WheelCollider> FL;
    av::Ref<av::WheelCollider> FR;

    static auto fields()
    {
        return std::make_tuple(av::field("FL", &CollidersWheels::FL), av::field("FR", &CollidersWheels::FR));
    }
};

// The front wheels' models; nothing reads them.
struct MeshWheels {
    av::Ref<av::GameObject> FL;
    av::Ref<av::GameObject> FR;

    static auto fields() { return std::make_tuple(av::field("FL", &MeshWheels::FL), av::field("FR", &MeshWheels::FR)); }
};

class TesteSuspUI : public av::Component {
    AV_COMPONENT(TesteSuspUI)
public:
    av::Ref<av::Slider> sliderSusp;
    float distance = 0.0f; // nothing reads it
    CollidersWheels colliders;
    MeshWheels mesh;

    void start() override;
    void update() override;
};
