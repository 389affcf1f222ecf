#include "car/susp_ar.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_input.h"
#include "tests/engine/vehicle/vehicle_fixture.h"

namespace av::test {
namespace {

TEST_F(VehicleTest, TheCarSettlesWhereItsSpringsCarryItsWeight)
{
    for (const float distance : {0.15f, 0.25f, 0.35f, 0.5f}) {
        SCOPED_TRACE(distance);
        Car car = make_car({0, 0.3f, 0});
        for (WheelCollider* w : car.wheels)
            w->suspension_distance = distance;
        advance(2.0f);
        EXPECT_NEAR(car.position().y, settled_height(distance), 0.003f);
        EXPECT_NEAR(car.root->transform.up().y, 1.0f, 1e-4f); // level
        EXPECT_LT(glm::length(car.body->velocity()), 0.01f);
        EXPECT_EQ(car.controller->grounded_wheels(), 4);
        EXPECT_NEAR(car.position().x, 0.0f, 1e-3f);
        EXPECT_NEAR(car.position().z, 0.0f, 1e-3f);
        for (GameObject* tyre : car.tyres) {
            // Each tyre sits on the floor under its mount, still on its side.
            EXPECT_NEAR(tyre->transform.position().y, radius, 0.003f);
            EXPECT_NEAR(std::abs(glm::dot(tyre->transform.up(), world_right)), 1.0f, 1e-3f);
        }
        world.destroy(*car.root);
        tick();
    }
}

TEST_F(VehicleTest, AWheelsSuspensionDistanceChangedWhileDrivingLiftsTheBodyWithinASecond)
{
    Car car = settled_car();
    const float before = car.position().y;
    for (WheelCollider* w : car.wheels)
        w->suspension_distance = suspension + 0.2f;
    advance(1.0f);
    EXPECT_NEAR(car.position().y - before, 0.2f, 0.01f);
    for (WheelCollider* w : car.wheels)
        w->suspension_distance = suspension - 0.1f;
    advance(1.0f);
    EXPECT_NEAR(car.position().y - before, -0.1f, 0.01f);
}

// The air suspension as the city car has it: a slider whose value SuspAr adds to
// every wheel's distance each frame.
TEST_F(VehicleTest, DraggingTheSuspensionSliderRaisesTheBodyInThePhysicsWorld)
{
    Car car = make_car();
    GameObject& hud = make("HUD");
    Slider& slider = hud.add_component<Slider>();
    live(hud);
    SuspAr& susp = car.root->add_component<SuspAr>();
    for (WheelCollider* w : car.wheels)
        susp.rodas.emplace_back(w);
    susp.Alltura.reset(&slider);
    susp.min = -0.1f;
    susp.max = 0.3f;
    advance(2.0f);
    const float rest = car.position().y;
    EXPECT_NEAR(rest, settled_height(suspension), 0.003f);

    struct Step {
        float slider, rise_after_a_second;
    };
    for (const Step s : {Step{0.3f, 0.3f}, Step{0.1f, 0.1f}, Step{-0.1f, -0.1f}, Step{0.0f, 0.0f}}) {
        SCOPED_TRACE(s.slider);
        slider.set_value(s.slider);
        advance(1.0f);
        EXPECT_NEAR(car.position().y - rest, s.rise_after_a_second, 0.01f);
        EXPECT_FLOAT_EQ(car.wheels[3]->suspension_distance, suspension + s.slider);
    }
}

TEST_F(VehicleTest, TheThrottleDrivesAlongTheCarsOwnForwardAxis)
{
    // Facing along x, so that the world's z says nothing about the car's forward.
    Car car = settled_car({5, 0.2f, 5}, 90.0f);
    drive("w", 3.0f);
    EXPECT_GT(car.forward_speed(), 9.0f); // about 4 m/s² from 5000 N on 1200 kg
    EXPECT_NEAR(car.sideways_speed(), 0.0f, 0.05f);
    EXPECT_GT(car.position().x, 5.0f + 15.0f);
    EXPECT_NEAR(car.position().z, 5.0f, 0.05f);
    EXPECT_NEAR(car.heading(), 90.0f, 0.5f);
    EXPECT_NEAR(car.controller->forward_speed_kmh(), car.forward_speed() * 3.6f, 1e-3f);
}

TEST_F(VehicleTest, EachDriveLayoutPushesThroughItsOwnWheels)
{
    struct Case {
        VehicleController::Drive drive;
        bool front_driven, rear_driven;
    };
    for (const Case c : {Case{VehicleController::Drive::Rear, false, true},
                         Case{VehicleController::Drive::Front, true, false},
                         Case{VehicleController::Drive::All, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.drive));
        Car car = settled_car();
        car.controller->drive = c.drive;
        drive("up", 1.0f);
        EXPECT_GT(car.forward_speed(), 3.0f);
        hold("up");
        tick();
        for (int i = 0; i < 4; ++i) {
            const bool driven = i < 2 ? c.front_driven : c.rear_driven;
            EXPECT_EQ(car.wheels[i]->motor_torque > 0.0f, driven) << car.wheels[i]->game_object().name;
            EXPECT_GT(car.wheels[i]->rpm, 0.0f); // rolling forward, driven or not
        }
        release("up");
        world.destroy(*car.root);
        tick();
    }
}

TEST_F(VehicleTest, TheBrakeStopsTheCarThenReverses)
{
    Car car = settled_car();
    drive("w", 3.5f);
    const float speed = car.forward_speed();
    ASSERT_GT(speed, 12.0f);
    const float from = car.position().z;
    hold("s");
    tick();
    for (WheelCollider* w : car.wheels)
        EXPECT_GT(w->brake_torque, 0.0f);
    float stopped_after = -1.0f;
    for (int step = 1; step < 200 && stopped_after < 0.0f; ++step) {
        tick();
        if (car.forward_speed() < 0.5f)
            stopped_after = static_cast<float>(step + 1) * frame_seconds;
    }
    ASSERT_GT(stopped_after, 0.0f);
    // Close to the tyres' grip (about 1 g): v² / 2a within a few metres.
    EXPECT_LT(stopped_after, speed / 7.0f);
    EXPECT_LT(car.position().z - from, speed * speed / (2.0f * 7.0f));

    // Still held, from a stop: backwards, up to the reverse limit.
    advance(6.0f);
    EXPECT_NEAR(car.controller->forward_speed_kmh(), -car.controller->max_reverse_speed, 2.0f);
    release("s");
}

TEST_F(VehicleTest, WithoutPedalsTheCarRollsOnAndSlowsOnlyALittle)
{
    Car car = settled_car();
    drive("w", 3.0f);
    advance(car.controller->pedal_ramp); // the throttle let go
    const float speed = car.forward_speed();
    advance(2.0f);
    EXPECT_GT(car.forward_speed(), speed - 1.0f); // rolling resistance: 200 N on 1200 kg
    EXPECT_LT(car.forward_speed(), speed - 0.1f);
}

TEST_F(VehicleTest, SteeringTurnsTheCarTowardTheHeldSide)
{
    struct Case {
        const char* key;
        float sign; // of the heading's change: right is positive
    };
    for (const Case c : {Case{"d", 1.0f}, Case{"right", 1.0f}, Case{"a", -1.0f}, Case{"left", -1.0f}}) {
        SCOPED_TRACE(c.key);
        Car car = settled_car();
        hold("w");
        hold(c.key);
        advance(2.0f);
        EXPECT_GT(c.sign * car.heading(), 20.0f);
        EXPECT_GT(c.sign * car.position().x, 1.0f);
        EXPECT_NEAR(c.sign * car.wheels[0]->steer_angle, car.controller->steer_limit(), 0.5f); // full lock
        EXPECT_FLOAT_EQ(car.wheels[0]->steer_angle, car.wheels[1]->steer_angle);
        EXPECT_EQ(car.wheels[2]->steer_angle, 0.0f); // rear wheels never steer
        // The front tyres show the steering: their axle turned about the wheel's up.
        const Vec3 axle = car.tyres[0]->transform.up(); // the cylinder's axis
        const Vec3 wheel_right = car.wheels[0]->transform().right();
        EXPECT_NEAR(glm::degrees(std::acos(std::min(1.0f, std::abs(glm::dot(axle, wheel_right))))),
                    std::abs(car.wheels[0]->steer_angle), 0.5f);
        release("w");
        release(c.key);
        world.destroy(*car.root);
        tick();
    }
}

// Full lock asks the tyres for at most cornering_grip sideways (v² tan δ / L, the
// fixture's wheelbase L 2.7 m), and never turns the wheels beyond max_steer_angle.
TEST_F(VehicleTest, TheSteeringLimitNarrowsWithSpeed)
{
    Car car = settled_car();
    VehicleController& c = *car.controller;
    EXPECT_FLOAT_EQ(c.steer_limit(), 35.0f);
    hold("d");
    advance(c.steer_ramp + 0.1f);
    EXPECT_NEAR(car.wheels[0]->steer_angle, 35.0f, 0.01f);
    release("d");
    advance(c.centre_ramp + 0.1f);
    EXPECT_FLOAT_EQ(car.wheels[0]->steer_angle, 0.0f);

    for (const float kmh : {10.0f, 25.0f, 40.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE(kmh);
        car.body->set_velocity(car.forward() * (kmh / 3.6f));
        tick();
        const float v = c.forward_speed_kmh() / 3.6f;
        const float sideways = v * v * std::tan(glm::radians(c.steer_limit())) / 2.7f;
        if (c.steer_limit() < 35.0f)
            EXPECT_NEAR(sideways, c.cornering_grip, 0.01f * c.cornering_grip);
        else
            EXPECT_LE(sideways, c.cornering_grip);
    }
    EXPECT_LT(c.steer_limit(), 1.5f); // at 120 km/h
    hold("d");
    advance(c.steer_ramp);
    EXPECT_NEAR(car.wheels[0]->steer_angle, c.steer_limit(), 0.05f); // the limit of the last step
    release("d");
}

TEST_F(VehicleTest, TheHandbrakeHoldsTheRearWheelsOnly)
{
    Car car = settled_car();
    drive("w", 3.0f);
    const float speed = car.forward_speed();
    hold("space");
    tick();
    EXPECT_GT(car.wheels[0]->rpm, 0.0f); // the front ones roll on
    EXPECT_EQ(car.wheels[2]->rpm, 0.0f);
    EXPECT_EQ(car.wheels[3]->rpm, 0.0f);
    EXPECT_GT(car.wheels[2]->brake_torque, car.wheels[0]->brake_torque);
    EXPECT_EQ(car.wheels[0]->brake_torque, 0.0f);
    hold("w"); // the throttle does not drive through held wheels
    tick();
    EXPECT_EQ(car.wheels[2]->motor_torque, 0.0f);
    release("w");
    advance(1.0f);
    EXPECT_LT(car.forward_speed(), speed - 3.0f);
    advance(4.0f);
    EXPECT_LT(car.forward_speed(), 0.2f);
    release("space");
}

// The on-screen controls a car drives with: the ones its controller names, else its
// own object's, else the screen's (on an object without a car of its own).
TEST_F(VehicleTest, OnScreenControlsDriveLikeTheKeys)
{
    enum class Where { Named, OnTheCar, OnTheScreen };
    for (const Where where : {Where::Named, Where::OnTheCar, Where::OnTheScreen}) {
        SCOPED_TRACE(static_cast<int>(where));
        Car car = settled_car();
        Car other = make_car({10, 0.2f, 0}); // a second car's own controls are not the screen's
        other.root->add_component<VehicleInput>().throttle = 0.0f;
        GameObject& hud = make("HUD");
        GameObject& pedal = make("Acelerador", &hud);
        pedal.add_component<Button>();
        HoldButton& throttle = pedal.add_component<HoldButton>();
        GameObject& holder = where == Where::OnTheCar ? *car.root : hud;
        VehicleInput& input = holder.add_component<VehicleInput>();
        input.throttle_button.reset(&throttle);
        input.steer = -1.0f; // no steering buttons: the field steers
        if (where == Where::Named) {
            car.controller->input.reset(&input);
            make("Painel", &hud).add_component<VehicleInput>(); // enabled later: the screen's now
        }
        live(hud);

        throttle.held = true;
        advance(2.0f);
        EXPECT_GT(car.forward_speed(), 5.0f);
        EXPECT_LT(car.heading(), -10.0f);
        EXPECT_NEAR(other.forward_speed(), 0.0f, 0.05f);
        throttle.held = false;
        advance(car.controller->pedal_ramp); // the pedal let go
        const float speed = car.forward_speed();
        advance(1.0f);
        EXPECT_LT(car.forward_speed(), speed);
        for (GameObject* o : {car.root, other.root, &hud})
            world.destroy(*o);
        tick();
    }
}

TEST_F(VehicleTest, AGameControllersStickAndTriggersDriveInBetweenValues)
{
    Car car = settled_car();
    world.gamepad() = {.steer = 0.5f, .throttle = 0.6f};
    advance(2.0f);
    const float speed = car.forward_speed();
    EXPECT_GT(speed, 3.0f);
    EXPECT_GT(car.heading(), 5.0f) << "the stick right of its centre";
    EXPECT_GT(car.controller->steer_angle(), 0.0f);
    EXPECT_LT(car.controller->steer_angle(), car.controller->steer_limit()) << "half the stick, less than full lock";
    world.gamepad() = {.brake = 1.0f};
    advance(1.0f);
    EXPECT_LT(car.forward_speed(), speed - 2.0f);
}

TEST_F(VehicleTest, AKinematicCarIsNotDrivenAndDrivesAgainOnceFree)
{
    Car car = settled_car();
    car.body->set_kinematic(true);
    hold("w");
    advance(1.0f);
    EXPECT_FALSE(car.controller->built());
    EXPECT_NEAR(car.position().z, 0.0f, 1e-4f);
    car.body->set_kinematic(false);
    advance(1.0f);
    EXPECT_TRUE(car.controller->built());
    EXPECT_GT(car.position().z, 0.5f);
    release("w");
}

TEST_F(VehicleTest, TheVehicleFollowsItsBodyAndWheelsInAndOutOfTheWorld)
{
    Car car = settled_car();
    // The body leaves the physics world and comes back as a new Bullet object.
    car.body->set_enabled(false);
    tick();
    EXPECT_FALSE(car.controller->built());
    car.body->set_enabled(true);
    advance(1.0f);
    EXPECT_TRUE(car.controller->built());
    EXPECT_NEAR(car.position().y, settled_height(suspension), 0.01f);

    // Without its right rear wheel the car leans onto that corner.
    car.wheels[3]->game_object().set_active(false);
    advance(2.0f);
    EXPECT_EQ(car.controller->wheel_count(), 3);
    EXPECT_LT(car.root->transform.transform_point({0.8f, 0, -1.35f}).y, settled_height(suspension) - 0.1f);
    car.wheels[3]->game_object().set_active(true);
    advance(2.0f);
    EXPECT_EQ(car.controller->wheel_count(), 4);
    EXPECT_NEAR(car.position().y, settled_height(suspension), 0.005f);
    EXPECT_NEAR(car.root->transform.up().y, 1.0f, 1e-3f);
}

TEST_F(VehicleTest, WithoutABodyEachStepFailsAndIsLogged)
{
    GameObject& o = make("Sozinho");
    o.add_component<VehicleController>();
    live(o);
    tick(2); // fixed ticks begin once the component has started
    EXPECT_TRUE(logged("VehicleController.fixed_update failed: no Rigidbody on the car's object (Sozinho)"))
        << testing::PrintToString(log_lines());
}

}
}
