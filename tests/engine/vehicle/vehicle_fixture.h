#pragma once
// A world with physics stepping once per frame, a wide floor whose top is at y = 0,
// and a car to drive on it: a 1200 kg body with four wheels, built as the drivable
// car template is.
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/vehicle/vehicle_controller.h"
#include "tests/support/world_fixture.h"

#include <array>
#include <cmath>

namespace av::test {

struct Car {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    VehicleController* controller = nullptr;
    std::array<WheelCollider*, 4> wheels{}; // front left, front right, rear left, rear right
    std::array<GameObject*, 4> tyres{};     // each wheel's visual, a cylinder turned onto its side

    Vec3 position() const { return root->transform.position(); }
    Vec3 forward() const { return root->transform.forward(); }
    float forward_speed() const { return glm::dot(body->velocity(), forward()); } // m/s
    float sideways_speed() const { return glm::dot(body->velocity(), root->transform.right()); }
    float heading() const // degrees about up, 0 along z, 90 along x
    {
        const Vec3 f = forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

class VehicleTest : public WorldTest {
protected:
    // The car's build, and where it settles on the floor with it.
    static constexpr float mass = 1200.0f;
    static constexpr float radius = 0.33f;
    static constexpr float mount_height = 0.45f; // the wheels' mounts above the body's origin
    static constexpr float suspension = 0.25f;
    static constexpr float spring = 35000.0f;    // the wheel collider's default
    // The four springs carry the weight this far short of full extension.
    static constexpr float sag = mass * 9.81f / (4.0f * spring);
    static constexpr float settled_height(float distance) { return radius + distance - sag - mount_height; }

    VehicleTest()
    {
        frame_seconds = world.time().fixed_delta; // one physics step per frame
        physics::settings() = {};
        GameObject& floor = make("Chao");
        floor.transform.set_position({0, -0.5f, 0});
        floor.add_component<BoxCollider>().set_size({1000, 1, 1000});
        live(floor);
    }

    PhysicsWorld physics{world};

    Car make_car(Vec3 position = {0, 0.2f, 0}, float heading = 0.0f)
    {
        Car car;
        car.root = &make("Carro");
        car.root->transform.set_position(position);
        car.root->transform.set_rotation(euler(0, heading, 0));
        car.body = &car.root->add_component<Rigidbody>();
        car.body->mass = mass;
        auto& box = car.root->add_component<BoxCollider>();
        box.set_center({0, 0.65f, 0});
        box.set_size({1.8f, 0.7f, 4.2f});
        car.controller = &car.root->add_component<VehicleController>();
        const Vec3 mounts[4] = {{-0.8f, mount_height, 1.35f}, {0.8f, mount_height, 1.35f},
                                {-0.8f, mount_height, -1.35f}, {0.8f, mount_height, -1.35f}};
        const char* names[4] = {"RodaDE", "RodaDD", "RodaTE", "RodaTD"};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = make(names[i], car.root);
            w.transform.set_local_position(mounts[i]);
            car.wheels[i] = &w.add_component<WheelCollider>();
            car.wheels[i]->radius = radius;
            car.wheels[i]->suspension_distance = suspension;
            car.tyres[i] = &make("Pneu", &w);
            car.tyres[i]->transform.set_local_euler_angles({0, 0, 90});
        }
        live(*car.root);
        return car;
    }

    // A car left to settle on the floor.
    Car settled_car(Vec3 position = {0, 0.2f, 0}, float heading = 0.0f)
    {
        Car car = make_car(position, heading);
        advance(2.0f);
        return car;
    }

    void hold(const std::string& key) { world.keyboard().press(key); }
    void release(const std::string& key) { world.keyboard().release(key); }
    // Holds a key for a while, then lets it go.
    void drive(const std::string& key, float seconds)
    {
        hold(key);
        advance(seconds);
        release(key);
    }
};

}
