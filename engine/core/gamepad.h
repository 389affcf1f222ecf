#pragma once
#include <string_view>

namespace av {

// A game controller's analog controls as the car reads them: the left stick's
// steering and the two triggers. The window (or the headless runner) sets them before
// each frame; the controller's buttons reach the game as keys instead (turn signals,
// handbrake, pause), so that they work wherever a key does.
struct Gamepad {
    float steer = 0.0f;    // -1 full left to 1 full right
    float throttle = 0.0f; // 0 to 1
    float brake = 0.0f;    // 0 to 1

    // The axis of that name ("steer", "throttle", "brake"), or null.
    float* axis(std::string_view name)
    {
        return name == "steer" ? &steer : name == "throttle" ? &throttle : name == "brake" ? &brake : nullptr;
    }
    float value(std::string_view name) const { return name == "steer" ? steer : name == "throttle" ? throttle : brake; }
    bool operator==(const Gamepad&) const = default;
};

}
