// The demo's driver on its own: the pedals and the steering it gives for a car
// placed by hand.
#include "app/route_driver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace av;

namespace {

// A car at `position` heading along +z (forward) at `kmh`.
CarView car_at(Vec3 position, float kmh, Vec3 forward = {0.0f, 0.0f, 1.0f})
{
    CarView c;
    c.position = position;
    c.forward = forward;
    c.speed_kmh = kmh;
    return c;
}

TEST(RouteDriver, SteersTowardItsPointAndHoldsTheCruisingSpeed)
{
    struct Case {
        const char* what;
        Vec3 point;
        float kmh;
        float steer_sign; // -1 left, 0 straight on, 1 right
        bool throttle, brake;
    };
    const Case cases[] = {
        {"ahead, slow: on the gas", {RouteDriver::lane_offset, 0, 200}, 10.0f, 0, true, false},
        {"ahead, at cruising speed: neither pedal", {RouteDriver::lane_offset, 0, 200}, RouteDriver::cruise_kmh, 0, false, false},
        {"ahead, far too fast: brakes", {RouteDriver::lane_offset, 0, 200}, 70.0f, 0, false, true},
        {"ahead to the right", {60, 0, 100}, 20.0f, 1, true, false},
        {"ahead to the left", {-60, 0, 100}, 20.0f, -1, true, false},
    };
    for (const Case& c : cases) {
        RouteDriver driver({0, 0, 0}, {c.point, c.point + Vec3(0, 0, 300)});
        const DriverControls d = driver.drive(car_at({RouteDriver::lane_offset, 0, 1}, c.kmh), 1.0f / 60.0f);
        if (c.steer_sign == 0)
            EXPECT_NEAR(d.steer, 0.0f, 0.02f) << c.what;
        else
            EXPECT_GT(d.steer * c.steer_sign, 0.05f) << c.what;
        EXPECT_EQ(d.throttle > 0.0f, c.throttle) << c.what;
        EXPECT_EQ(d.brake > 0.0f, c.brake) << c.what;
    }
}

TEST(RouteDriver, SlowsDownBeforeATurnForACarAheadAndForARedLight)
{
    const std::vector<Vec3> right_turn = {{0, 0, 100}, {100, 0, 100}};
    // 15 m before a right-angle turn at cruising speed: too fast to take it.
    RouteDriver turning({0, 0, 0}, right_turn);
    const DriverControls near_turn = turning.drive(car_at({RouteDriver::lane_offset, 0, 85}, RouteDriver::cruise_kmh), 0.02f);
    EXPECT_GT(near_turn.brake, 0.0f);
    EXPECT_EQ(near_turn.throttle, 0.0f);
    // 80 m before it the way is long enough to brake later.
    RouteDriver early({0, 0, 0}, right_turn);
    EXPECT_EQ(early.drive(car_at({RouteDriver::lane_offset, 0, 20}, RouteDriver::cruise_kmh), 0.02f).brake, 0.0f);
    // The same place with a car 8 m ahead, or a red light 12 m ahead: it brakes. A red
    // light 2 m ahead at that speed is too near to stop before: it goes on.
    struct Ahead {
        float car, red_light;
        bool brakes;
    };
    for (const Ahead a : {Ahead{8.0f, INFINITY, true}, Ahead{INFINITY, 12.0f, true}, Ahead{INFINITY, 2.0f, false}}) {
        RouteDriver driver({0, 0, 0}, right_turn);
        CarView view = car_at({RouteDriver::lane_offset, 0, 20}, RouteDriver::cruise_kmh);
        view.car_ahead = a.car;
        view.red_light_ahead = a.red_light;
        EXPECT_EQ(driver.drive(view, 0.02f).brake > 0.0f, a.brakes) << a.car << " " << a.red_light;
    }
}

TEST(RouteDriver, StopsAtTheLastPointOnTheHandbrake)
{
    RouteDriver driver({0, 0, 0}, {{0, 0, 50}});
    const DriverControls rolling = driver.drive(car_at({RouteDriver::lane_offset, 0, 49}, 15.0f), 0.02f);
    EXPECT_GT(rolling.brake, 0.0f);
    EXPECT_FALSE(driver.arrived()) << "still rolling";
    const DriverControls standing = driver.drive(car_at({RouteDriver::lane_offset, 0, 50.5f}, 0.2f), 0.02f);
    EXPECT_TRUE(driver.arrived());
    EXPECT_TRUE(standing.handbrake);
    EXPECT_EQ(standing.brake, 0.0f) << "the brake pedal would back the car up from a stop";
}

TEST(RouteDriver, ACarThatCannotMoveBacksUpAndTriesAgain)
{
    RouteDriver driver({0, 0, 0}, {{0, 0, 100}});
    const CarView blocked = car_at({RouteDriver::lane_offset, 0, 5}, 0.0f);
    DriverControls d;
    for (int step = 0; step < 50 * 2; ++step) // two seconds of pressing the gas in vain
        d = driver.drive(blocked, 0.02f);
    EXPECT_GT(d.throttle, 0.0f);
    for (int step = 0; step < 50; ++step)
        d = driver.drive(blocked, 0.02f);
    EXPECT_EQ(d.throttle, 0.0f);
    EXPECT_EQ(d.brake, 1.0f) << "from a stop the brake pedal backs up";
    for (int step = 0; step < 100; ++step)
        d = driver.drive(blocked, 0.02f);
    EXPECT_GT(d.throttle, 0.0f) << "and then it goes forward again";
}

}
