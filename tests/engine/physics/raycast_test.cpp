#include "tests/engine/physics/physics_fixture.h"

#include <cmath>
#include <limits>
#include <random>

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

// A static collider is looked at only when something moved or changed it: every
// way of doing so reaches the rays with the next step, also when the same thing
// changed again before it, or a change above was never read.
TEST_F(RaycastTest, EveryChangeToAStaticColliderReachesTheRays)
{
    physics::settings().queries_hit_triggers = false;
    struct Case {
        const char* what;
        Vec3 at; // the stop box's place under its holder, at the origin
        void (*change)(GameObject& stop, GameObject& holder, GameObject& elsewhere);
        const char* expected; // what the ray along +z meets after the change
    };
    const Vec3 ahead{0, 0, 2}, beside{0.8f, 0, 2};
    const Case cases[] = {
        {"its holder moved twice", ahead, [](GameObject&, GameObject& h, GameObject&) {
             h.transform.set_local_position({0, 0, 50});
             h.transform.set_local_position({0, 0, 30});
         }, "Target"},
        {"its holder moved away and back", ahead, [](GameObject&, GameObject& h, GameObject&) {
             h.transform.set_local_position({0, 0, 30});
             h.transform.set_local_position({0, 0, 0});
         }, "Stop"},
        {"its holder turned", ahead, [](GameObject&, GameObject& h, GameObject&) { h.transform.set_local_rotation(euler(0, 90, 0)); },
         "Target"},
        {"its holder stretched", ahead, [](GameObject&, GameObject& h, GameObject&) { h.transform.set_local_scale({1, 1, 10}); },
         "Target"},
        {"hung elsewhere", ahead, [](GameObject& s, GameObject&, GameObject& e) { s.set_parent(&e, false); }, "Target"},
        {"made larger", beside, [](GameObject& s, GameObject&, GameObject&) { s.get_component<BoxCollider>()->set_size(Vec3(2.0f)); },
         "Stop"},
        {"its centre moved", ahead, [](GameObject& s, GameObject&, GameObject&) { s.get_component<BoxCollider>()->set_center({3, 0, 0}); },
         "Target"},
        {"made a trigger", ahead, [](GameObject& s, GameObject&, GameObject&) { s.get_component<BoxCollider>()->set_trigger(true); },
         "Target"},
    };
    GameObject& elsewhere = make("Elsewhere");
    elsewhere.transform.set_position({0, 40, 0});
    live(elsewhere);
    for (const Case& c : cases) {
        GameObject& holder = make("Holder");
        GameObject& stop = box("Stop", c.at, Vec3(1.0f), false, &holder).game_object();
        live(holder);
        tick();
        c.change(stop, holder, elsewhere);
        tick();
        physics::RaycastHit hit;
        ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit)) << c.what;
        EXPECT_EQ(hit.object->name, c.expected) << c.what;
        world.destroy(holder);
        world.destroy(stop);
        tick();
    }
}

// Finite values may still come out infinite down a chain (a place far out under a
// huge scale): such a pose stays out of the physics, and the collider keeps its last
// place there until it is finite again. The scales cancel exactly, so that only the
// pose goes wrong.
TEST_F(RaycastTest, APoseThatIsNotFiniteNeverReachesThePhysics)
{
    physics::settings().queries_hit_triggers = false;
    GameObject& huge = make("Huge");
    huge.transform.set_local_scale(Vec3(std::ldexp(1.0f, 100)));
    GameObject& tiny = make("Tiny", &huge);
    tiny.transform.set_local_scale(Vec3(std::ldexp(1.0f, -100)));
    live(huge);
    GameObject& target = *world.find("Target");
    target.set_parent(&tiny);
    tick();
    physics::RaycastHit hit;
    for (const float far : {std::ldexp(1.0f, 30), -std::ldexp(1.0f, 30)}) {
        log::clear_captured();
        tiny.transform.set_local_position({0, far, 0});
        tick();
        tick();
        ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
        EXPECT_EQ(hit.object, &target);
        EXPECT_EQ(count_logged("Physics: Huge/Tiny/Target: a pose that is not finite stays out of the physics"), 1u);
        tiny.transform.set_local_position({0, 0, std::ldexp(1.0f, -90)}); // 1 km further
        tick();
        EXPECT_FALSE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20));
        tiny.transform.set_local_position({0, 0, 0});
        tick();
    }
    // Nor does one that a collider joins with.
    BoxCollider& late = box("Late", {0, 0, 1}, Vec3(1.0f), false, &tiny);
    live(late.game_object());
    late.set_enabled(false);
    target.set_parent(nullptr);
    tiny.transform.set_local_position({0, std::ldexp(1.0f, 30), 0});
    late.set_enabled(true);
    tick();
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
    EXPECT_EQ(hit.object, &target);
    tiny.transform.set_local_position({0, 0, 0});
    tick();
    ASSERT_TRUE(physics::raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
    EXPECT_EQ(hit.object->name, "Late");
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

// Rays of random origins, directions and lengths, each cast short and then long over
// the same stretch: the short one must meet what the long one meets first within its
// length, at the same point.
struct RaySpread {
    int rays;
    float reach, low, high; // origins within reach of the centre across, from low to high up
    float tilt;             // the directions' largest upward share before they are made unit
    float shortest, longest;
};
struct RayTally {
    int compared = 0, hits = 0;
};

void compare_short_and_long_rays(std::mt19937& random, const RaySpread& s, RayTally& tally)
{
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int i = 0; i < s.rays; ++i) {
        const Vec3 origin(uniform(-s.reach, s.reach), uniform(s.low, s.high), uniform(-s.reach, s.reach));
        const Vec3 direction = glm::normalize(Vec3(uniform(-1, 1), uniform(-s.tilt, s.tilt), uniform(-1, 1)));
        const float length = uniform(s.shortest, s.longest);
        physics::RaycastHit near, far;
        const bool far_hit = physics::raycast(origin, direction, 1000, &far);
        if (far_hit && std::abs(far.distance - length) < 1e-3f)
            continue; // where the short ray ends: either answer holds
        const bool near_hit = physics::raycast(origin, direction, length, &near);
        ++tally.compared;
        ASSERT_EQ(near_hit, far_hit && far.distance < length) << "ray " << i;
        if (!near_hit)
            continue;
        ++tally.hits;
        ASSERT_EQ(near.collider, far.collider) << "ray " << i;
        // Bullet meets a sphere by iterating towards it, within millimetres.
        const float within = near.object->name == "Ball" ? 1e-2f : 1e-3f;
        ASSERT_NEAR(near.distance, far.distance, within) << "ray " << i << " on " << near.object->name;
    }
}

// Short rays find the statics through a grid over the ground, long ones down a
// tree and through the list of huge boxes: over the same stretch both must meet the
// same collider at the same point, among boxes turned every way, spheres, triggers,
// ignored boxes, a wide ground and a district volume, and again after statics moved,
// left, and joined far outside the rest.
TEST_F(PhysicsTest, ShortRaysMeetWhatLongRaysMeetOverTheSameStretch)
{
    physics::settings().queries_hit_triggers = true;
    box("Ground", {0, -1.5f, 0}, {400, 1, 400});
    box("District", {-100, 0, -100}, {250, 8, 250}, true);
    std::mt19937 random(7);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    std::vector<GameObject*> statics;
    for (int i = 0; i < 300; ++i) {
        const Vec3 at(uniform(-150, 150), uniform(-1, 3), uniform(-150, 150));
        if (i % 10 == 9) {
            GameObject& o = make("Ball");
            o.transform.set_position(at);
            o.add_component<SphereCollider>().set_radius(uniform(0.2f, 3.0f));
            live(o);
            statics.push_back(&o);
            continue;
        }
        BoxCollider& b = box("Box", at, {uniform(0.1f, 20), uniform(0.1f, 6), uniform(0.1f, 20)}, i % 7 == 0);
        b.transform().set_rotation(euler(uniform(-30, 30), uniform(0, 360), uniform(-30, 30)));
        if (i % 11 == 0)
            b.game_object().layer = physics::ignore_raycast_layer;
        statics.push_back(&b.game_object());
    }
    tick();

    RayTally tally;
    const auto compare_rays = [&](const char* when) {
        SCOPED_TRACE(when);
        compare_short_and_long_rays(random, {2000, 160, -1, 4, 0.3f, 0.5f, 20}, tally);
    };
    compare_rays("as they joined");
    for (std::size_t i = 0; i < statics.size(); i += 5)
        statics[i]->transform.set_position(statics[i]->transform.position() + Vec3(uniform(-20, 20), 0, uniform(-20, 20)));
    for (std::size_t i = 2; i < statics.size(); i += 9)
        statics[i]->set_active(false);
    tick();
    compare_rays("moved and left");
    box("Far", {900, 0, 900}, Vec3(4.0f));
    tick();
    compare_rays("one joined far away");
    EXPECT_GT(tally.hits, tally.compared / 10) << "the rays should meet something often";
}

// The parked cars lie in the moving objects' grid from step to step, each where it
// was put: short rays find them there, long ones in the list of parked bodies. Over
// the same stretch both must meet the same car at the same point as the cars creep
// within their cells, cross into others, one drives far beyond the rest, some leave
// and one joins, a free body comes near and one of them visits Bullet.
TEST_F(PhysicsTest, ShortRaysMeetParkedCarsWhereverTheyMoved)
{
    std::mt19937 random(11);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    std::vector<Rigidbody*> cars;
    for (int i = 0; i < 120; ++i)
        cars.push_back(&body("Car", {uniform(-80, 80), 0, uniform(-80, 80)}, true, {2, 1.5f, 4.5f}));
    tick();

    RayTally tally;
    const auto compare_rays = [&](const char* when) {
        SCOPED_TRACE(when);
        compare_short_and_long_rays(random, {1500, 90, -0.5f, 0.5f, 0.1f, 1, 12}, tally);
    };
    const auto drive = [&](float reach) {
        for (Rigidbody* car : cars) {
            Transform& t = car->transform();
            t.set_position(t.position() + Vec3(uniform(-reach, reach), 0, uniform(-reach, reach)));
            t.set_rotation(euler(0, uniform(0, 360), 0));
        }
        tick();
    };
    compare_rays("as they joined");
    drive(0.3f);
    compare_rays("crept");
    drive(12);
    compare_rays("crossed cells");
    cars[0]->transform().set_position({900, 0, -700});
    tick();
    compare_rays("one far beyond the rest");
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast({900, 0, -710}, {0, 0, 1}, 8, &hit));
    EXPECT_EQ(hit.rigidbody, cars[0]);
    for (std::size_t i = 1; i < cars.size(); i += 7)
        cars[i]->game_object().set_active(false);
    cars.push_back(&body("Car", {0, 0, 0}, true, {2, 1.5f, 4.5f}));
    body("Ball", cars[2]->transform().position() + Vec3(0, 3, 0), false);
    tick();
    compare_rays("some left, one joined, one visits");
    drive(0.3f);
    compare_rays("crept again");
    EXPECT_GT(tally.hits, tally.compared / 20) << "the rays should meet something often";
}

using NoPhysicsTest = WorldTest;

TEST_F(NoPhysicsTest, ARayWithoutAPhysicsWorldFails)
{
    EXPECT_THROW(physics::raycast({0, 0, 0}, {0, 0, 1}, 10), Failure);
}

}
}
