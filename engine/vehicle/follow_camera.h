#pragma once
// A camera that follows a car from behind and that the player can orbit around it.
//
// Every frame the camera's own object is placed `distance` from a look point above
// the target, looking at it: from behind the target's heading, turned by the orbit
// and raised by `pitch` plus the orbit's pitch. The heading follows a turning car
// with some lag (follow_rate); the orbit comes from drags of the mouse or a finger
// (orbit()) and from two keys. After recenter_delay seconds without orbiting the
// view swings back behind the car. Only this object's transform is written; what
// draws the picture is the Camera on the same object.
#include "engine/core/handle.h"
#include "engine/core/object.h"

#include <string>

namespace av {

class FollowCamera final : public Component {
    AV_COMPONENT(FollowCamera)
public:
    Ref<GameObject> target;
    float distance = 6.5f;           // metres from the look point
    float pitch = 12.0f;             // degrees above the target's horizon, without orbit
    float look_height = 1.2f;        // the look point above the target's origin
    float follow_rate = 4.0f;        // per second: how fast the heading catches up; 0 follows at once
    float orbit_speed = 90.0f;       // degrees per second while an orbit key is held
    float mouse_sensitivity = 0.3f;  // degrees per pixel dragged
    float min_pitch = -5.0f;         // the total pitch stays within these
    float max_pitch = 70.0f;
    float recenter_delay = 2.0f;     // seconds without orbiting before the view swings back; below 0 never
    float recenter_rate = 1.5f;      // per second
    std::string orbit_left_key = "j";
    std::string orbit_right_key = "k"; // not "l": that one switches the headlights

    // The orbit now: degrees to the right of the heading the camera looks along, and
    // degrees raised above `pitch`.
    float orbit_yaw = 0.0f;
    float orbit_pitch = 0.0f;

    // A drag of dx, dy pixels (y down): right looks further right, down raises the camera.
    void orbit(float dx, float dy);
    // Straight behind the target at once, without the lag.
    void snap();

    void start() override;
    void update() override;

private:
    void place();
    float m_heading = 0.0f; // degrees, the followed heading of the target
    float m_idle = 0.0f;    // seconds since the last orbit
};

}
