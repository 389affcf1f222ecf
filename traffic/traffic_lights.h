#pragma once
// A traffic-light group runs one crossing: one light per approach, exactly one
// green at a time, green handed on in array order every `time` seconds. A red
// light's stop box is enabled, and the AI cars' sensor rays meet it. canPay is
// false for the first 2 seconds of each green phase and true for the rest.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/collider.h"
#include "engine/scene/field_codec.h"

#include <array>
#include <tuple>
#include <utility>

enum class States { green = 0, red = 1 };

constexpr std::array<std::pair<States, const char*>, 2> enum_names(States)
{
    return {{{States::green, "green"}, {States::red, "red"}}};
}

// One light of a group.
struct TrafficLight {
    av::Ref<av::BoxCollider> collider; // the stop box across the approach, enabled while red
    av::Ref<av::GameObject> green;     // the green lamp
    av::Ref<av::GameObject> red;       // the red lamp

    // Any value other than green or red leaves lamps and box as they are.
    void UpdateState(States nextState);

    static auto fields()
    {
        return std::make_tuple(av::field("collider", &TrafficLight::collider), av::field("green", &TrafficLight::green),
                               av::field("red", &TrafficLight::red));
    }
};

class TrafficLights : public av::Component {
    AV_COMPONENT(TrafficLights)
public:
    av::Array<TrafficLight> trafficLights; // in cycle order
    float time = 0.0f;                     // seconds, one green phase
    int currentTrafficGreen = 0;           // the light that is green now
    bool canPay = false;

    void on_enable() override;
    void on_disable() override;

    // Makes light `index` green and every other one red; an index that names no
    // light makes them all red.
    void Open(int index);
    av::Routine ChargeStatus();
};
