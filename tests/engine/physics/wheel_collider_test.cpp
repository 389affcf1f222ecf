#include "engine/physics/wheel_collider.h"
#include "tests/engine/physics/physics_fixture.h"

namespace av::test {
namespace {

// A car body over a floor whose top is at y = 0, with a wheel mounted at y = 1
// inside the car's own box and a trigger volume between the wheel and the floor.
class WheelTest : public PhysicsTest {
protected:
    WheelTest()
    {
        box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        box("Puddle", {0, 0.2f, 0}, {1, 0.2f, 1}, true);
        GameObject& car = make("Car");
        car.transform.set_position({0, 1, 0});
        car.add_component<BoxCollider>().set_size({2, 1, 4});
        car.add_component<Rigidbody>().is_kinematic = true;
        wheel = &make("Wheel", &car).add_component<WheelCollider>();
        wheel->radius = 0.4f;
        live(car);
        tick();
    }
    WheelCollider* wheel = nullptr;
};

TEST_F(WheelTest, TheSuspensionDistanceDecidesWhetherTheWheelReachesTheGround)
{
    EXPECT_FLOAT_EQ(wheel->suspension_distance, 0.3f);
    EXPECT_FALSE(wheel->is_grounded()); // 0.3 + 0.4 short of the floor, 1 below

    wheel->suspension_distance = 0.8f;
    EXPECT_FLOAT_EQ(wheel->suspension_distance, 0.8f);
    WheelHit hit;
    ASSERT_TRUE(wheel->get_ground_hit(hit)); // past its own car and the puddle
    EXPECT_EQ(hit.collider->game_object().name, "Floor");
    EXPECT_NEAR(hit.distance, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.forward_dir.z, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.sideways_dir.x, 1.0f, 1e-4f);

    Vec3 position;
    Quat rotation;
    wheel->get_world_pose(position, rotation);
    EXPECT_NEAR(position.y, 0.4f, 1e-4f); // resting on the floor
    wheel->suspension_distance = 0.5f;
    wheel->get_world_pose(position, rotation);
    EXPECT_NEAR(position.y, 0.5f, 1e-4f); // hanging at full extension
}

}
}
