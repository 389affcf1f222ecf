/*
 * Collects what a player asks of a car, from on-screen buttons or from fields set by code, and
 * shapes it for driving. A button counts as pressed through its own flag or through one pointer
 * query that all buttons share; request() then sorts the controls into keys and analog.
 * ease_keys() ramps the key side over time, and combine() merges two sets of controls. Inputs join
 * a shared list when enabled, and screen() searches it from the newest end.
 */
#include "engine/vehicle/vehicle_input.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_controller.h"

#include <algorithm>
#include <utility>

namespace av {

namespace {
HeldQuery& held_query()
{
    static HeldQuery query;
    return query;
}

float held_value(const Ref<HoldButton>& button) { return button->pressed() ? 1.0f : 0.0f; }

// The enabled VehicleInputs in the order they were enabled. References, so that one
// whose object is gone (another world's, or one destroyed) reads as missing.
std::vector<Ref<VehicleInput>>& enabled_inputs()
{
    static std::vector<Ref<VehicleInput>> inputs;
    return inputs;
}
}

void set_held_query(HeldQuery query) { held_query() = std::move(query); }

bool HoldButton::pressed() const
{
    if (!is_active_and_enabled())
        return false;
    if (held)
        return true;
    const HeldQuery& query = held_query();
    // Calling an empty std::function throws, so without a query only `held` counts.
    if (!query)
        return false;
    const Button* button = game_object().get_component<Button>();
    return button && query(*button);
}

DriverRequest VehicleInput::request() const
{
    // Each control lands on one side only; the other side keeps its default of zero or false.
    DriverRequest r;
    DriverControls& keys = r.keys;
    DriverControls& analog = r.analog;
    (throttle_button ? keys.throttle : analog.throttle) = throttle_button ? held_value(throttle_button) : clamp01(throttle);
    (brake_button ? keys.brake : analog.brake) = brake_button ? held_value(brake_button) : clamp01(brake);
    // One steering button is enough to make steering a key and leave the `steer` field unread.
    // Both held give 1 - 1 = 0.
    if (left_button || right_button)
        keys.steer = (right_button ? held_value(right_button) : 0.0f) - (left_button ? held_value(left_button) : 0.0f);
    else
        analog.steer = clamp(steer, -1.0f, 1.0f);
    (handbrake_button ? keys.handbrake : analog.handbrake) = handbrake_button ? handbrake_button->pressed() : handbrake;
    return r;
}

DriverControls ease_keys(const DriverControls& now, const DriverControls& held, const KeyRamps& ramps, float seconds)
{
    // The largest step for move_towards: 0.05 s of a 0.25 s ramp is 0.2. Without a ramp, 2 spans
    // the whole way from -1 to 1.
    auto pace = [](float ramp, float t) { return ramp > 0.0f ? t / ramp : 2.0f; }; // no ramp: at once
    DriverControls c;
    c.steer = now.steer;
    float left = seconds;
    // From 0.5 toward -1 with 0.16 s and the default ramps: 0.1 s reaches the centre, and the
    // remaining 0.06 s at 0.3 s per lock ends at -0.2.
    if (held.steer * now.steer < 0.0f) { // the other way: back to the centre first
        const float to_centre = std::abs(now.steer) * std::max(ramps.centre, 0.0f);
        c.steer = move_towards(now.steer, 0.0f, pace(ramps.centre, left));
        left = std::max(0.0f, left - to_centre);
    }
    // With no time left the step must be skipped, since a zero steering ramp would jump to full
    // lock at once.
    if (left > 0.0f)
        c.steer = move_towards(c.steer, held.steer, pace(held.steer != 0.0f ? ramps.steer : ramps.centre, left));
    c.throttle = move_towards(now.throttle, held.throttle, pace(ramps.pedal, seconds));
    c.brake = move_towards(now.brake, held.brake, pace(ramps.pedal, seconds));
    c.handbrake = held.handbrake;
    return c;
}

DriverControls combine(const DriverControls& a, const DriverControls& b)
{
    DriverControls c;
    c.throttle = std::max(a.throttle, b.throttle);
    c.brake = std::max(a.brake, b.brake);
    c.steer = clamp(a.steer + b.steer, -1.0f, 1.0f);
    c.handbrake = a.handbrake || b.handbrake;
    return c;
}

VehicleInput* VehicleInput::screen()
{
    auto& inputs = enabled_inputs();
    for (auto it = inputs.rbegin(); it != inputs.rend(); ++it)
        if (VehicleInput* in = it->get(); in && in->is_active_and_enabled() && !in->game_object().get_component<VehicleController>())
            return in;
    return nullptr;
}

void VehicleInput::on_enable()
{
    auto& inputs = enabled_inputs();
    std::erase_if(inputs, [](const Ref<VehicleInput>& r) { return !r; });
    inputs.emplace_back(this);
}

void VehicleInput::on_disable()
{
    std::erase_if(enabled_inputs(), [&](const Ref<VehicleInput>& r) { return !r || r.get() == this; });
}

}

using namespace av;
AV_REGISTER(HoldButton, field("held", &HoldButton::held))
AV_REGISTER(VehicleInput, field("throttle", &VehicleInput::throttle), field("brake", &VehicleInput::brake),
            field("steer", &VehicleInput::steer), field("handbrake", &VehicleInput::handbrake),
            field("throttle_button", &VehicleInput::throttle_button),
            field("brake_button", &VehicleInput::brake_button), field("left_button", &VehicleInput::left_button),
            field("right_button", &VehicleInput::right_button),
            field("handbrake_button", &VehicleInput::handbrake_button))
