#pragma once
// The on-screen driving controls: pedals and steering buttons for a mouse or a
// touch screen, and analog controls that code sets.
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

// What a driver asks of the car, in two kinds. Keys and on-screen buttons are only on
// or off: the car eases their controls in and out (KeyRamps). Analog controls (a
// VehicleInput's fields set by code, a gamepad's stick and triggers) are taken as
// they stand.
struct DriverRequest {
    DriverControls keys;   // each 0 or 1, the steering -1, 0 or 1
    DriverControls analog;
};

// How long the keys' controls take to come in and go out, in seconds.
struct KeyRamps {
    float steer = 0.3f;  // from the centre to full lock while a steering key is held
    float centre = 0.2f; // from full lock back to the centre once it is let go
    float pedal = 0.25f; // a pedal from released to fully pressed, and back
};

// The keys' controls `seconds` on: each moved toward what the keys hold. Steering
// toward the centre, or through it to the other side, goes at the centring pace.
DriverControls ease_keys(const DriverControls& now, const DriverControls& held, const KeyRamps& ramps, float seconds);

// Two drivers' controls together: the stronger pedal of each, the steering added up.
DriverControls combine(const DriverControls& a, const DriverControls& b);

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

    // What it asks for now: the buttons that are set as keys, the fields of the
    // controls without a button as analog; each clamped to its range.
    DriverRequest request() const;

    // The screen's VehicleInput, or null.
    static VehicleInput* screen();

    void on_enable() override;
    void on_disable() override;
};

}
