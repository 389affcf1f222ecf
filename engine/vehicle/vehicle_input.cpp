#include "engine/vehicle/vehicle_input.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_controller.h"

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
    if (!query)
        return false;
    const Button* button = game_object().get_component<Button>();
    return button && query(*button);
}

DriverControls VehicleInput::controls() const
{
    DriverControls c;
    c.throttle = clamp01(throttle_button ? held_value(throttle_button) : throttle);
    c.brake = clamp01(brake_button ? held_value(brake_button) : brake);
    if (left_button || right_button)
        c.steer = (right_button ? held_value(right_button) : 0.0f) - (left_button ? held_value(left_button) : 0.0f);
    else
        c.steer = clamp(steer, -1.0f, 1.0f);
    c.handbrake = handbrake_button ? handbrake_button->pressed() : handbrake;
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
