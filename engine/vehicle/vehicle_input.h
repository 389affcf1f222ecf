#pragma once
// The on-screen driving controls: pedals and steering buttons for a mouse or a
// touch screen.
//
// A HoldButton sits on an interface object with a Button and says whether the
// player holds it down now. The windowed game tells it through the pointer query
// (set_held_query); a script, a test or any other interface may set `held` itself.
// A VehicleInput turns its buttons into the driver's controls; where it has no
// button for a control, that control is the field's value, which code may set
// directly. A car drives with the VehicleInput its controller names, else the one on
// its own object, else the screen's: the VehicleInput enabled last on an object
// without a VehicleController (the HUD's pedals drive whichever car is driving).
#include "engine/core/handle.h"
#include "engine/core/object.h"

#include <functional>
#include <vector>

namespace av {

class Button;

class HoldButton final : public Component {
    AV_COMPONENT(HoldButton)
public:
    bool held = false; // held by a script or an interface that sets it directly

    // Held now: `held`, or a pointer on this object's Button. False while the object
    // is inactive or the component disabled.
    bool pressed() const;
};

// How the windowed game answers whether some pointer holds a button down now.
using HeldQuery = std::function<bool(const Button&)>;
void set_held_query(HeldQuery query); // an empty query stops asking

// The driver's controls for one physics step.
struct DriverControls {
    float throttle = 0.0f; // 0 to 1
    float brake = 0.0f;    // 0 to 1: brakes while rolling forward, reverses from a stop
    float steer = 0.0f;    // -1 full left to 1 full right
    bool handbrake = false;
};

class VehicleInput final : public Component {
    AV_COMPONENT(VehicleInput)
public:
    float throttle = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f;
    bool handbrake = false;
    Ref<HoldButton> throttle_button;
    Ref<HoldButton> brake_button;
    Ref<HoldButton> left_button;
    Ref<HoldButton> right_button;
    Ref<HoldButton> handbrake_button;

    // The controls now: from the buttons that are set, else from the fields; each
    // clamped to its range.
    DriverControls controls() const;

    // The screen's VehicleInput, or null.
    static VehicleInput* screen();

    void on_enable() override;
    void on_disable() override;
};

}
