#include "app/route_driver.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

constexpr float gentle_braking = 2.5f; // m/s²
constexpr float corner_kmh = 14.0f;    // through a right-angle turn
constexpr float reach_radius = 4.0f;   // metres: a point this near counts as reached
constexpr float gap_ahead = 6.0f;      // metres kept to a car ahead
constexpr float gap_to_line = 1.5f;    // metres kept to a red light's stop line
constexpr float firm_braking = 6.0f;   // m/s²: nearer than this needs, a red light is passed
constexpr float wheelbase = 2.7f;      // metres, a town car's
constexpr float stuck_after = 2.5f;    // seconds standing while it should move
constexpr float backing_time = 1.5f;   // seconds of backing up when stuck
constexpr float looked_ahead = 150.0f; // metres of the route whose turns slow the car now

Vec3 flat(Vec3 v) { return {v.x, 0.0f, v.z}; }
Vec3 right_of(Vec3 direction) { return {direction.z, 0.0f, -direction.x}; }
float mps(float kmh) { return kmh / 3.6f; }

// The speed from which a gentle braking comes down to `final_mps` within `metres`.
float approach_mps(float final_mps, float metres)
{
    return std::sqrt(final_mps * final_mps + 2.0f * gentle_braking * std::max(metres, 0.0f));
}

}

RouteDriver::RouteDriver(Vec3 start, std::vector<Vec3> points)
{
    m_points.push_back(flat(start));
    for (const Vec3& p : points)
        if (glm::distance(flat(p), m_points.back()) > 1.0f) // a point where the car stands leads nowhere
            m_points.push_back(flat(p));
}

bool RouteDriver::reached(const CarView& car) const
{
    const Vec3 from = m_points[m_next - 1], to = m_points[m_next];
    const Vec3 direction = glm::normalize(to - from);
    const Vec3 at = flat(car.position);
    const Vec3 point = to + right_of(direction) * lane_offset;
    // Near it, or already beyond the line across the road there.
    return glm::distance(at, point) < reach_radius || glm::dot(at - to, direction) > 0.0f;
}

float RouteDriver::speed_wanted(const CarView& car) const
{
    float wanted = mps(cruise_kmh);
    float way = glm::distance(flat(car.position), m_points[m_next]);
    for (std::size_t i = m_next; i < m_points.size() && way < looked_ahead; ++i) {
        float corner = 0.0f; // the last point: a stop
        if (i + 1 < m_points.size()) {
            const Vec3 in = glm::normalize(m_points[i] - m_points[i - 1]);
            const Vec3 out = glm::normalize(m_points[i + 1] - m_points[i]);
            const float turn = std::acos(std::clamp(glm::dot(in, out), -1.0f, 1.0f)) / glm::half_pi<float>();
            corner = mps(cruise_kmh - (cruise_kmh - corner_kmh) * std::min(turn, 1.0f));
        }
        wanted = std::min(wanted, approach_mps(corner, way - (corner == 0.0f ? 1.0f : 0.0f)));
        if (i + 1 < m_points.size())
            way += glm::distance(m_points[i], m_points[i + 1]);
    }
    wanted = std::min(wanted, approach_mps(0.0f, car.car_ahead - gap_ahead));
    const float now = mps(std::max(car.speed_kmh, 0.0f));
    if (car.red_light_ahead - gap_to_line > now * now / (2.0f * firm_braking))
        wanted = std::min(wanted, approach_mps(0.0f, car.red_light_ahead - gap_to_line));
    return wanted * 3.6f;
}

DriverControls RouteDriver::stop(const CarView& car) const
{
    DriverControls c;
    if (car.speed_kmh > 2.0f)
        c.brake = 1.0f;
    else
        c.handbrake = true; // the brake pedal would back the car up from a stop
    return c;
}

DriverControls RouteDriver::drive(const CarView& car, float seconds)
{
    while (m_next < m_points.size() && reached(car))
        ++m_next;
    if (m_next >= m_points.size()) {
        m_arrived = m_arrived || std::abs(car.speed_kmh) < 1.0f;
        return stop(car);
    }

    // Steering: toward a point a little ahead on the right of the line between the
    // two points, as a pure pursuit of that point by a car of a town car's wheelbase.
    const Vec3 from = m_points[m_next - 1], to = m_points[m_next];
    const Vec3 direction = glm::normalize(to - from);
    const Vec3 offset = right_of(direction) * lane_offset;
    const Vec3 at = flat(car.position);
    const float along = glm::dot(at - (from + offset), direction);
    const float look = std::max(5.0f, mps(std::abs(car.speed_kmh)) + 3.0f);
    const Vec3 aim = from + offset + direction * std::min(along + look, glm::distance(from, to));
    const Vec3 heading = glm::normalize(flat(car.forward));
    const Vec3 toward = aim - at;
    const float distance = std::max(glm::length(toward), 0.5f);
    const float sine = glm::cross(heading, toward / distance).y; // > 0: the aim lies to the right
    const float cosine = glm::dot(heading, toward / distance);
    float steer_degrees = glm::degrees(std::atan(2.0f * wheelbase * sine / distance));
    if (cosine < 0.0f)
        steer_degrees = sine >= 0.0f ? 90.0f : -90.0f; // behind: a full turn toward it
    const float steer = std::clamp(steer_degrees / std::max(car.steer_limit, 1.0f), -1.0f, 1.0f);

    DriverControls c;
    const float wanted = speed_wanted(car);
    if (m_backing_seconds > 0.0f) {
        m_backing_seconds -= seconds;
        c.brake = 1.0f; // from a stop the brake pedal backs up
        c.steer = -steer;
        return c;
    }
    m_stuck_seconds = (wanted > 5.0f && std::abs(car.speed_kmh) < 1.5f) ? m_stuck_seconds + seconds : 0.0f;
    if (m_stuck_seconds > stuck_after) {
        m_stuck_seconds = 0.0f;
        m_backing_seconds = backing_time;
    }
    if (wanted < 1.0f)
        return stop(car);
    c.steer = steer;
    const float error = wanted - car.speed_kmh;
    if (error > 0.0f)
        c.throttle = std::min(error / 6.0f, 1.0f);
    else if (error < -1.5f && car.speed_kmh > 2.0f)
        c.brake = std::min(-error / 8.0f, 1.0f);
    return c;
}

}
