#include "tests/engine/physics/physics_fixture.h"

namespace av::test {
namespace {

// Along +z from the origin: a trigger volume with its face at 3.5, a box on the
// ignore-ray-cast layer at 6, a target with its face at 9.5. Beside them, a box
// that contains its ray's origin with a second target behind it, and a truck
// whose front child is on the ignore layer.
class RaycastTest : public PhysicsTest {
protected:
    RaycastTest()
    {
        box("Volume", {0, 0, 4}, Vec3(1.0f), true);
        box("Ignored", {0, 0, 6}).game_object().layer = physics::ignore_raycast_layer;
        box("Target", {0, 0, 10});
        box("Around", {5, 0, 0}, Vec3(2.0f));
        box("Behind", {5, 0, 10});
        GameObject& truck = make("Truck");
        truck.transform.set_position({-5, 0, 0});
        truck.add_component<Rigidbody>().is_kinematic = true;
        box("Cab", {0, 0, 3}, Vec3(1.0f), false, &truck).game_object().layer = physics::ignore_raycast_layer;
        box("Bed", {0, 0, 6}, Vec3(1.0f), false, &truck);
        live(truck);
        tick();
    }
};

TEST_F(RaycastTest, RaysStopAtTheFirstColliderTheyMayMeet)
{
    struct Case {
        const char* name;
        Vec3 origin, direction;
        float length;
        bool hit_triggers;
        const char* expected; // null: a miss
        float distance;
    };
    const std::vector<Case> cases = {
        {"meets the volume", {0, 0, 0}, {0, 0, 1}, 20, true, "Volume", 3.5f},
        {"passes volumes and the ignore layer", {0, 0, 0}, {0, 0, 1}, 20, false, "Target", 9.5f},
        {"direction need not be unit", {0, 0, 0}, {0, 0, 7}, 20, false, "Target", 9.5f},
        {"too short", {0, 0, 0}, {0, 0, 1}, 9.4f, false, nullptr, 0},
        {"just long enough", {0, 0, 0}, {0, 0, 1}, 9.6f, false, "Target", 9.5f},
        {"the other way", {0, 0, 0}, {0, 0, -1}, 20, true, nullptr, 0},
        {"from inside a box, past it", {5, 0, 0}, {0, 0, 1}, 20, true, "Behind", 9.5f},
        {"a body's child on the ignore layer", {-5, 0, 0}, {0, 0, 1}, 20, true, "Bed", 5.5f},
        {"no length", {0, 0, 0}, {0, 0, 1}, 0, true, nullptr, 0},
        {"no direction", {0, 0, 0}, {0, 0, 0}, 20, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physics::settings().queries_hit_triggers = c.hit_triggers;
        physics::RaycastHit hit;
        const bool met = physics::raycast(c.origin, c.direction, c.length, &hit);
        ASSERT_EQ(met, c.expected != nullptr);
        EXPECT_EQ(physics::raycast(c.origin, c.direction, c.length), met); // without a hit record
        if (!met)
            continue;
        EXPECT_EQ(hit.object->name, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    }
}

TEST_F(RaycastTest, TheHitNamesTheColliderItsObjectAndItsBody)
{
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast({-5, 0, 0}, {0, 0, 1}, 20, &hit));
    GameObject& bed = world.find("Truck")->child(1);
    EXPECT_EQ(hit.collider, bed.get_component<BoxCollider>());
    EXPECT_EQ(hit.object, &bed);
    EXPECT_EQ(hit.rigidbody, world.find("Truck")->get_component<Rigidbody>());
    EXPECT_NEAR(hit.point.z, 5.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, -5.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(RaycastTest, SwitchingCollidersCountsAtOnceMovesAtTheNextStep)
{
    physics::settings().queries_hit_triggers = false;
    GameObject& target = *world.find("Target");
    auto* collider = target.get_component<BoxCollider>();

    collider->set_enabled(false);
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
    collider->set_enabled(true);
    EXPECT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
    target.set_active(false);
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
    target.set_active(true);

    // A stop box put up between two steps stops the next ray.
    box("StopBox", {0, 0, 2});
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
    EXPECT_EQ(hit.object->name, "StopBox");

    // Moves by code reach the rays with the next physics step.
    hit.object->transform.set_position({0, 0, 30});
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
    EXPECT_EQ(hit.object->name, "StopBox");
    tick();
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
    EXPECT_EQ(hit.object->name, "Target");
}

TEST_F(RaycastTest, ALayerChangedAtRunTimeCountsAtOnce)
{
    GameObject& target = *world.find("Target");
    physics::settings().queries_hit_triggers = false;
    target.layer = physics::ignore_raycast_layer;
    EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
    target.layer = 0;
    EXPECT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
}

// A town's ground: one wide floor and a thin slab on it, met from just above
// wherever the ray starts, as a car's wheels and the traffic's sensors meet them.
TEST_F(PhysicsTest, RaysMeetWideFlatBoxesWhereTheyAre)
{
    box("Chao", {0, -0.5f, 0}, {2100, 1, 2100});
    box("Laje", {-666.7f, 0.2f, 666.7f}, {666.7f, 0.4f, 666.7f});
    int misses = 0;
    float worst = 0.0f;
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) {
            const Vec3 origin{i * 51.3f - 1000.0f, 1.0f, j * 49.7f - 990.0f};
            const bool on_slab = origin.x > -1000.05f && origin.x < -333.35f && origin.z > 333.35f && origin.z < 1000.05f;
            physics::RaycastHit hit;
            if (!physics::raycast(origin, {0, -1, 0}, 1.5f, &hit)) {
                ++misses;
                continue;
            }
            worst = std::max(worst, std::abs(hit.distance - (on_slab ? 0.6f : 1.0f)));
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
        }
    }
    EXPECT_EQ(misses, 0);
    EXPECT_LT(worst, 1e-4f);
}

// A town's worth of statics: a ground far wider than the rest, a district volume
// as wide, and a grid of small boxes, many enough to be sorted anew on joining.
TEST_F(RaycastTest, GroundsDistrictsAndCrowdsOfBoxesAreMetLikeAnyCollider)
{
    physics::settings().queries_hit_triggers = true;
    BoxCollider& ground = box("Ground", {0, -20.5f, 0}, {2000, 1, 2000});
    box("District", {0, -30, 0}, {1500, 1, 1500}, true);
    for (int x = 0; x < 12; ++x)
        for (int z = 0; z < 12; ++z)
            box("Block", {100.0f + 10.0f * x, 0, 100.0f + 10.0f * z});
    body("Parked", {50, 0, 50});
    for (int i = 0; i < 5; ++i)
        tick(); // the parked car stands still for many steps

    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast({300, 0, 300}, {0, -1, 0}, 100, &hit));
    EXPECT_EQ(hit.object->name, "Ground");
    EXPECT_NEAR(hit.distance, 20.0f, 1e-3f);
    ASSERT_TRUE(physics::raycast({130, 0, 125}, {0, 0, 1}, 10, &hit));
    EXPECT_EQ(hit.object->name, "Block");
    EXPECT_NEAR(hit.point.z, 129.5f, 1e-3f);
    ASSERT_TRUE(physics::raycast({50, 0, 45}, {0, 0, 1}, 10, &hit));
    EXPECT_EQ(hit.object->name, "Parked");

    // A block moved by code into a ray's way stops it from the next step on.
    EXPECT_FALSE(physics::raycast({0, 0, -50}, {1, 0, 0}, 10));
    world.find("Block")->transform.set_position({5, 0, -50});
    tick();
    ASSERT_TRUE(physics::raycast({0, 0, -50}, {1, 0, 0}, 10, &hit));
    EXPECT_EQ(hit.object->name, "Block");

    // Moved by code, the ground is met where it went; gone, the volume below it.
    EXPECT_FALSE(physics::raycast({1500, 0, 300}, {0, -1, 0}, 100));
    ground.game_object().transform.set_position({1000, -10.5f, 0});
    tick();
    ASSERT_TRUE(physics::raycast({1500, 0, 300}, {0, -1, 0}, 100, &hit));
    EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
    ground.set_enabled(false);
    ASSERT_TRUE(physics::raycast({300, 0, 300}, {0, -1, 0}, 100, &hit));
    EXPECT_EQ(hit.object->name, "District");
}

using NoPhysicsTest = WorldTest;

TEST_F(NoPhysicsTest, ARayWithoutAPhysicsWorldFails)
{
    EXPECT_THROW(physics::raycast({0, 0, 0}, {0, 0, 1}, 10), Failure);
}

}
}
