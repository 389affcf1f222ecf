#pragma once
// The demo's driver: follows a route of points on the ground as a careful player
// would. It keeps to the right of the line from one point to the next, holds a
// cruising speed, slows down before each turn as far ahead as a gentle braking
// needs, keeps its distance from a car ahead, stops at a red light unless it is too
// late to stop before it, and stops at the last point. A car
// that stands still although it should be moving (against a kerb, a wall, another
// car) backs up for a moment and tries again.
#include "engine/math/math.h"
#include "engine/vehicle/vehicle_input.h"

#include <limits>
#include <vector>

namespace av {

// The car as the driver sees it, in world space.
struct CarView {
    Vec3 position{0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};
    float speed_kmh = 0.0f;    // along forward: negative while rolling backwards
    float steer_limit = 35.0f; // degrees the front wheels turn at most at this speed
    float car_ahead = std::numeric_limits<float>::infinity();      // metres to a car ahead
    float red_light_ahead = std::numeric_limits<float>::infinity(); // metres to a red light's stop line
};

class RouteDriver {
public:
    static constexpr float cruise_kmh = 36.0f;
    static constexpr float lane_offset = 1.5f; // metres right of the line between two points

    // The route starts where the car stands (`start`) and leads through `points`.
    RouteDriver(Vec3 start, std::vector<Vec3> points);

    // The pedals and the steering for the next `seconds`.
    DriverControls drive(const CarView& car, float seconds);

    // Stopped at the last point.
    bool arrived() const { return m_arrived; }

private:
    float speed_wanted(const CarView& car) const;
    DriverControls stop(const CarView& car) const;
    bool reached(const CarView& car) const;

    std::vector<Vec3> m_points; // on the ground plane, the start first
    std::size_t m_next = 1;     // the point driven toward
    bool m_arrived = false;
    float m_stuck_seconds = 0.0f;
    float m_backing_seconds = 0.0f;
};

}
