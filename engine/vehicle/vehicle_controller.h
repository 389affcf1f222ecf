#pragma once
// The player car's driving: a Bullet raycast vehicle built on the car's wheels.
//
// The controller sits on the car's root object, beside a free Rigidbody; the
// WheelColliders on the active objects below it are its wheels. Wheels whose mounts
// lie ahead of the middle between the foremost and the hindmost ones are front
// wheels and steer; the others are rear wheels and take the handbrake.
//
// Each fixed step, before the physics step:
//   1. the vehicle is (re)built when the body or the set of wheels changed;
//   2. every wheel's mount, radius, suspension distance, spring, damper and grip are
//      read from its collider, so a suspension distance changed by a slider raises or
//      lowers the car from this step on;
//   3. the driver's controls become the engine force, the brakes and the steering,
//      written into each wheel collider (motor_torque, brake_torque, steer_angle) and
//      given to Bullet. The keys (W/A/S/D or the arrows, space) and the on-screen
//      buttons are on or off: their controls ease in and out over the key ramps, and
//      a steering key let go brings the wheels back to the centre. Analog controls
//      (a VehicleInput's fields, a gamepad's stick and triggers) count as they stand.
//      The steering is a share of the lock, which narrows with speed so that full
//      lock asks the tyres for at most `cornering_grip` sideways: a held key takes a
//      junction's corner at town speed and only bends the way at 60 km/h;
//   4. the vehicle casts its wheels' rays and pushes the body through suspension,
//      drive and tyre grip; the physics step then moves it.
// Each frame, the objects under a wheel collider's object (its tyre and rim) are
// placed at the wheel's centre, turned by the steering and spun by the rolling.
//
// The suspension's spring pushes the body from the ground while the wheel is
// within its suspension distance of its mount, with no force at full extension:
// the car settles where the springs carry its weight, spring / (mass * g / wheels)
// short of full extension, so a longer suspension distance lifts it by as much.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/vehicle/vehicle_input.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace av {

class Rigidbody;
class WheelCollider;

class VehicleController final : public Component {
    AV_COMPONENT(VehicleController)
public:
    enum class Drive { Rear, Front, All };

    Drive drive = Drive::Rear;
    float engine_force = 5000.0f;          // newtons at the driven wheels together, full throttle
    float reverse_force = 2500.0f;         // newtons, full brake pedal from a stop
    float brake_force = 12000.0f;          // newtons over all wheels, full pedal
    float handbrake_force = 8000.0f;       // newtons over the rear wheels
    float rolling_resistance = 200.0f;     // newtons of braking while no pedal is pressed
    float max_speed = 160.0f;              // km/h: no engine force beyond it
    float max_reverse_speed = 30.0f;       // km/h
    float max_steer_angle = 35.0f;         // degrees, at walking pace
    float cornering_grip = 5.5f;           // m/s² sideways that full lock asks for at speed
    float steer_speed = 150.0f;            // degrees per second the wheels turn toward the input
    float steer_ramp = 0.3f;               // seconds a held steering key takes to full lock
    float centre_ramp = 0.2f;              // seconds from full lock back to the centre, let go
    float pedal_ramp = 0.25f;              // seconds a pedal key takes to press fully, and to let go
    float roll_influence = 0.1f;           // 0: the tyres' side grip never rolls the body, 1: fully
    bool use_keyboard = true;              // W/A/S/D and the arrows, space as handbrake, a game controller
    Ref<VehicleInput> input;               // on-screen controls; unset: this object's own, else the screen's

    VehicleController();
    ~VehicleController() override;

    // What the driver asks for now: the keyboard's keys with the on-screen
    // controls' keys and analog controls.
    DriverRequest request() const;
    // The controls of the last physics step, the keys' eased.
    const DriverControls& controls() const { return m_controls; }
    KeyRamps key_ramps() const { return {steer_ramp, centre_ramp, pedal_ramp}; }

    // Along the car's forward axis, in km/h: negative while rolling backwards.
    float forward_speed_kmh() const;
    float steer_angle() const { return m_steer; } // the front wheels' angle now, degrees
    float steer_limit() const;                    // the largest angle at the present speed, degrees
    bool built() const;                           // a Bullet vehicle drives the body
    int wheel_count() const;
    int grounded_wheels() const;                  // wheels on the ground at the last step

    void fixed_update() override;
    void update() override;
    void on_disable() override;
    void on_destroy() override;

    struct Vehicle; // the Bullet side (vehicle_controller.cpp)

private:
    struct Visual {
        Ref<GameObject> object;
        Vec3 local_position{0.0f}; // as the scene placed it under the wheel's object
        Quat local_rotation = identity_rotation;
    };
    struct Wheel {
        Ref<WheelCollider> collider;
        bool front = false;
        float spin = 0.0f; // degrees the wheel has rolled, for its visuals
        std::vector<Visual> visuals;
    };

    Rigidbody* body() const;
    std::vector<WheelCollider*> live_wheels() const;
    bool same_wheels(const std::vector<WheelCollider*>& wheels) const;
    void take_wheels(const std::vector<WheelCollider*>& wheels);
    void drop_vehicle();
    void classify_axles();

    std::unique_ptr<Vehicle> m_vehicle;
    std::vector<Wheel> m_wheels;
    float m_wheelbase = 0.0f;    // metres from the hindmost wheels to the foremost
    DriverControls m_keys;       // the keys' controls as eased so far
    DriverControls m_controls;   // the last step's
    float m_steer = 0.0f;
};

constexpr std::array<std::pair<VehicleController::Drive, const char*>, 3> enum_names(VehicleController::Drive)
{
    return {{{VehicleController::Drive::Rear, "Rear"},
             {VehicleController::Drive::Front, "Front"},
             {VehicleController::Drive::All, "All"}}};
}

}
