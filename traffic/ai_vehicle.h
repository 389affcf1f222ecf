#pragma once
// One car of the city traffic. It drives itself along a chain of waypoints: each
// frame it moves along its own forward axis, casts up to three short rays ahead
// (any hit means stop) and turns toward its waypoint, faster the faster it goes.
// Every 5 seconds it may honk while standing and removes itself once the player
// is far away. A collision with anything not tagged "Jogador" breaks it down: for
// 7 seconds it is a free body, silent, then it drives on.
//
// The template's root carries the tag "AI", this component, a solid collider, a
// body that starts kinematic and the car's own sound source; the horn's source
// sits on the sensor object at the front.
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

class AIVehicle : public av::Component {
    AV_COMPONENT(AIVehicle)
public:
    // The cars' updates run side by side on the world's threads: each moves only its
    // own car and its wheels, and reads the waypoints and the physics world's rays.
    static constexpr bool concurrent_update = true;

    av::Ref<av::GameObject> LookAt; // the waypoint the car is heading for
    int distanceToDestroy = 0;      // metres from the player beyond which the car goes
    int maxVelocity = 0;            // km/h, cruising speed
    float velocity = 0.0f;          // km/h, current speed
    int nextVelocity = 0;           // km/h, target: maxVelocity or 0
    av::Ref<av::GameObject> player;
    bool failed = false;            // broken down
    float rotationDamping = 0.0f;   // computed at start
    float length = 0.0f;            // metres, the sensor rays; computed at start
    av::Ref<av::GameObject> sensorStartPosition;
    av::Ref<av::AudioSource> hornSound; // found at start on the sensor object
    av::Array<av::Ref<av::GameObject>> wheels;

    void start() override;
    void update() override;
    void on_collision_enter(const av::Collision& collision) override;

    void MoveVehicle();
    void Sensors();
    void Rotation();
    void CheckDistance();
    av::Routine Broken();

private:
    // The sensor rays' directions for a rotation of the car.
    struct RayDirections {
        av::Vec3 forward, left, right;
    };
    static RayDirections ray_directions(const av::Quat& rotation);

    // Driving straight at its waypoint at its cruising speed, a car asks the same of
    // its heading, its turn, its rays' directions, its step and its wheels' turn frame
    // after frame, bit for bit: the answers are kept.
    av::LookRotationMemo m_facing;
    av::LastAnswer<av::Quat, av::Quat, av::Quat, float> m_turning;
    av::LastAnswer<RayDirections, av::Quat> m_rays;
    av::LastAnswer<av::Vec3, av::Quat, av::Vec3> m_step;
    av::LastAnswer<av::Quat, float> m_wheel_turn;
};
