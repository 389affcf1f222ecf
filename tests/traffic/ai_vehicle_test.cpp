/*
 * Checks a traffic car and the waypoints that steer it, partly through whole world frames and
 * partly by calling the handlers directly. Within a frame the car changes its speed and moves,
 * then senses, then steers and spins its wheels; the sensor's result is the target speed for the
 * next frame, so a frame's speed depends on what the frame before saw. Where the code draws a
 * random number, the test seeds the generator, makes the same draw itself and seeds again, so that
 * it knows the outcome beforehand.
 */
#include "tests/traffic/traffic_fixture.h"

#include <cmath>

using namespace av;
using namespace av::test;

namespace {

// Supplies a floor, a player and cars with their references filled in, so that a test can take
// away or change one thing at a time.
class AIVehicleTest : public TrafficTest {
protected:
    GameObject& ground = wall("Chao", {0.0f, -0.5f, 0.0f}, {400.0f, 1.0f, 400.0f});
    GameObject& player = make("Jogador");

    AIVehicleTest() { live(player); }

    // A live car whose start has run, with the player beside it and a waypoint far
    // along its heading so that it keeps straight.
    AIVehicle& started(Vec3 position = {0.0f, 0.75f, 0.0f}, int max_velocity = 40, bool horn = true)
    {
        AIVehicle& v = car("Carro", position, max_velocity, horn);
        GameObject& far = make("Longe");
        far.transform.set_position(position + Vec3(0.0f, 0.0f, 1000.0f));
        live(far);
        // The references and the distance are set before the car comes to life, so that its first
        // frame finds them. The player is 10 m away, well within 1000, which keeps the distance
        // check from removing the car.
        v.LookAt.reset(&far);
        v.player.reset(&player);
        v.distanceToDestroy = 1000;
        player.transform.set_position(position + Vec3(10.0f, 0.0f, 0.0f));
        live(v.game_object());
        // The first frame runs the start, which replaces length, rotationDamping and nextVelocity.
        // Values set on these fields before this point would be lost.
        tick();
        return v;
    }
    static float heading_change(const Quat& before, const Quat& after) { return angle_between(before, after); }
};

TEST_F(AIVehicleTest, TheStartDerivesTheSensorLengthTheSteeringGainAndTheTarget)
{
    struct Case {
        int max_velocity;
        float length;
        float damping;
    };
    // The gain is max_velocity / 16, so 40 gives 2.5 and 50 gives 3.125. The length does not grow
    // with the speed but jumps from 4 to 5 between 49 and 50.
    const Case cases[] = {{10, 4.0f, 0.625f}, {40, 4.0f, 2.5f}, {49, 4.0f, 3.0625f}, {50, 5.0f, 3.125f}, {200, 5.0f, 12.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max_velocity);
        AIVehicle& v = car("Carro", {0.0f, 0.75f, 0.0f}, c.max_velocity);
        v.length = 99.0f; // template values are replaced
        v.rotationDamping = 99.0f;
        live(v.game_object());
        tick();
        EXPECT_EQ(v.length, c.length);
        EXPECT_FLOAT_EQ(v.rotationDamping, c.damping);
        EXPECT_EQ(v.nextVelocity, c.max_velocity);
        EXPECT_EQ(v.hornSound.get(), v.sensorStartPosition->get_component<AudioSource>());
        world.destroy(v.game_object());
        tick();
    }
}

TEST_F(AIVehicleTest, TheSpeedCreepsUpToItsTargetAndBrakesFast)
{
    struct Case {
        const char* name;
        float velocity;
        int target;
        float dt;
        float expected;
    };
    // While the target is full speed the gap closes by dt / 3 of itself, and while it is 0 by 5 *
    // dt, at most the whole gap. At 0.19 s the factor is 0.95 and 40 falls to 2; at 0.3 s it would
    // be 1.5, and without the limit the car would end at -20.
    const Case cases[] = {
        {"driving on, 1/90 of the gap", 0.0f, 40, 1.0f / 30.0f, 40.0f / 90.0f},
        {"above cruising speed also slows by dt/3", 60.0f, 40, 1.0f / 30.0f, 60.0f - 20.0f / 90.0f},
        {"braking, 1/6 of the gap", 40.0f, 0, 1.0f / 30.0f, 40.0f - 40.0f / 6.0f},
        {"a braking frame of 0.19 s", 40.0f, 0, 0.19f, 40.0f - 40.0f * 0.95f},
        {"a braking frame of 0.2 s stops", 40.0f, 0, 0.2f, 0.0f},
        {"a braking frame of 0.3 s stops", 40.0f, 0, 0.3f, 0.0f},
    };
    AIVehicle& v = started();
    v.transform().set_rotation(euler(0.0f, 90.0f, 0.0f)); // facing +x
    // The waypoint moves along with the new heading. Left on the z axis, it would make the car
    // steer, and the movement would no longer lie on x alone.
    v.LookAt->transform.set_position({1000.0f, 0.75f, 0.0f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.velocity = c.velocity;
        v.nextVelocity = c.target; // as the previous frame's sensor left it
        const Vec3 before = v.transform().position();
        world.frame(c.dt);
        EXPECT_NEAR(v.velocity, c.expected, 1e-4f);
        if (c.expected == 0.0f) {
            EXPECT_EQ(v.velocity, 0.0f) << "exactly";
        }
        const Vec3 moved = v.transform().position() - before;
        // The speed is in km/h, hence the 3.6, and the car moves at the speed this frame has just
        // set: in the first case 40 / 90 = 0.44 km/h, not the 0 it began with.
        EXPECT_NEAR(moved.x, v.velocity / 3.6f * c.dt, 1e-4f) << "along the car's own forward axis";
        EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
        EXPECT_EQ(v.nextVelocity, 40) << "nothing ahead: the sensor sets full speed for the next frame";
    }
}

TEST_F(AIVehicleTest, AnyRayHitAheadWithinReachStopsTheCar)
{
    // The sensor sits at (0, 0.75, 2.2); rays reach 4 m, straight on and 22 degrees to each side.
    const Vec3 o{0.0f, 0.75f, 2.2f};
    const Vec3 right = angle_axis(22.0f, world_up) * world_forward;
    const Vec3 left = angle_axis(-22.0f, world_up) * world_forward;
    struct Case {
        const char* name;
        Vec3 at;
        Vec3 size;
        bool trigger;
        int layer;
        bool rays_hit_triggers;
        int expected;
    };
    // Thin enough for one ray alone to meet it: 3 m out on a side ray it stands 1.12 m off the
    // middle line, while its half width is 0.15 m.
    const Vec3 post{0.3f, 2.0f, 0.3f};
    // The walls are 0.2 m thick, so the near face is 0.1 m closer than the centre: 3.4 m is within
    // the reach of 4 m, 4.4 m is not.
    const Case cases[] = {
        {"a wall 3.5 m ahead", o + Vec3(0, 0, 3.5f), {4, 2, 0.2f}, false, 0, true, 0},
        {"a wall 4.5 m ahead", o + Vec3(0, 0, 4.5f), {4, 2, 0.2f}, false, 0, true, 40},
        {"a post on the right ray", o + right * 3.0f, post, false, 0, true, 0},
        {"a post on the left ray", o + left * 3.0f, post, false, 0, true, 0},
        {"a post beside the car", o + Vec3(3.0f, 0, 0), post, false, 0, true, 40},
        {"a wall behind", {0, 0.75f, -4.0f}, {4, 2, 0.2f}, false, 0, true, 40},
        {"a stop box, a trigger that rays meet", o + Vec3(0, 0, 2.0f), {4, 2, 0.2f}, true, 0, true, 0},
        {"a trigger when rays skip triggers", o + Vec3(0, 0, 2.0f), {4, 2, 0.2f}, true, 0, false, 40},
        {"a trigger on Ignore Raycast", o + Vec3(0, 0, 2.0f), {4, 2, 0.2f}, true, physics::ignore_raycast_layer, true,
         40},
        {"a wall on Ignore Raycast", o + Vec3(0, 0, 2.0f), {4, 2, 0.2f}, false, physics::ignore_raycast_layer, true,
         40},
    };
    AIVehicle& v = started();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physics::settings().queries_hit_triggers = c.rays_hit_triggers;
        // The car creeps forward in the ticks of each case. It goes back to the start, standing,
        // so that the sensor is again at o, from which the obstacles are placed.
        v.transform().set_position({0.0f, 0.75f, 0.0f});
        v.velocity = 0.0f;
        GameObject& thing = make("Obstaculo");
        thing.layer = c.layer;
        thing.transform.set_position(c.at);
        auto& box = thing.add_component<BoxCollider>();
        box.set_size(c.size);
        box.set_trigger(c.trigger);
        live(thing);
        tick();
        EXPECT_EQ(v.nextVelocity, c.expected);
        world.destroy(thing);
        tick();
    }
}

TEST_F(AIVehicleTest, SteeringFollowsTheSpeedAndSpinsTheWheels)
{
    struct Case {
        float velocity;
        Vec3 waypoint;
        float degrees; // turned in one frame of 0.1 s: the angle to the target times 0.1 * velocity / 16
    };
    // At 20 the car turns 0.1 * 20 / 16 = 0.125 of the 90 degrees, which is 11.25. The waypoint
    // above is 45 degrees up, and at 40 a quarter of that is again 11.25.
    const Case cases[] = {
        {0.0f, {1000.0f, 0.75f, 0.0f}, 0.0f},
        {20.0f, {1000.0f, 0.75f, 0.0f}, 11.25f},
        {40.0f, {1000.0f, 0.75f, 0.0f}, 22.5f},
        {40.0f, {0.0f, 1000.75f, 1000.0f}, 11.25f}, // a waypoint above pitches the car up
        {0.0f, {0.0f, 0.75f, -1000.0f}, 0.0f},  // standing, whatever the angle
    };
    AIVehicle& v = started();
    GameObject& wheel = make("Roda", &v.game_object());
    live(wheel);
    v.wheels = {Ref<GameObject>(&wheel)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        v.transform().set_position({0.0f, 0.75f, 0.0f});
        v.transform().set_rotation(identity_rotation);
        wheel.transform.set_local_rotation(identity_rotation);
        v.LookAt->transform.set_position(c.waypoint);
        v.velocity = c.velocity;
        v.nextVelocity = static_cast<int>(c.velocity); // the speed holds
        world.frame(0.1f);
        // The car drives 1.1 m at 40 km/h before it steers, which changes the angle to a waypoint
        // 1000 m away by about 0.06 degrees. A quarter of that reaches the heading, within the
        // tolerance of 0.02.
        EXPECT_NEAR(heading_change(identity_rotation, v.transform().rotation()), c.degrees, 0.02f);
        const Vec3 toward = glm::normalize(c.waypoint - v.transform().position());
        if (c.degrees > 0.0f) {
            EXPECT_GT(glm::dot(v.transform().forward(), toward), 0.0f) << "turned toward the waypoint";
        }
        // The wheel turns 15 degrees a second for each km/h: at 40 and 0.1 s that is 60 degrees.
        EXPECT_NEAR(heading_change(identity_rotation, wheel.transform.local_rotation()), c.velocity * 15.0f * 0.1f,
                    0.01f);
        // For a turn about x, the x part of the quaternion is the sine of half the angle, and half
        // of velocity * 1.5 is velocity * 0.75: at 40, sin(30 degrees) = 0.5. The sign only tells
        // the direction of the spin, so it is dropped.
        EXPECT_NEAR(std::abs(wheel.transform.local_rotation().x), std::sin(glm::radians(c.velocity * 0.75f)), 1e-4f)
            << "about the wheel's own x axis";
    }
}

TEST_F(AIVehicleTest, TheHornSoundsOnlyAtAStandstillOfExactlyZero)
{
    AIVehicle& v = started();
    AudioSource& horn = *v.hornSound;
    struct Case {
        const char* name;
        float velocity;
        bool failed;
        bool already_playing;
        bool draws;
    };
    const Case cases[] = {
        {"standing", 0.0f, false, false, true},
        {"a tiny speed", 1e-6f, false, false, false},
        {"broken down", 0.0f, true, false, false},
        {"the horn still sounding", 0.0f, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int honks = 0;
        for (std::uint64_t seed = 0; seed < 40; ++seed) {
            random::seed(seed);
            // The draw covers 0 to 9 and the horn sounds for 0, 1 and 2, about three seeds in ten.
            // The second seeding makes CheckDistance start from the same number.
            const int draw = random::range_int(0, 10);
            random::seed(seed);
            horn.stop();
            if (c.already_playing)
                horn.play();
            v.velocity = c.velocity;
            v.failed = c.failed;
            v.CheckDistance();
            if (c.draws) {
                EXPECT_EQ(horn.is_playing(), draw <= 2) << "seed " << seed;
                honks += horn.is_playing();
            } else {
                EXPECT_EQ(horn.is_playing(), c.already_playing);
                // If the check had drawn, this would be the second number of the sequence. It
                // could equal the first by chance for one seed, but hardly for all 40.
                EXPECT_EQ(random::range_int(0, 10), draw) << "no number is drawn";
            }
        }
        if (c.draws) {
            EXPECT_GT(honks, 0);
        }
    }
}

TEST_F(AIVehicleTest, TheCarGoesOnlyWhenFartherThanItsDistanceAlsoWhileBroken)
{
    struct Case {
        const char* name;
        float distance;
        bool failed;
        bool removed;
    };
    const Case cases[] = {
        {"exactly at the distance", 100.0f, false, false},
        {"just beyond", 100.01f, false, true},
        {"nearer", 10.0f, false, false},
        {"broken down, beyond", 150.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIVehicle& v = started();
        v.distanceToDestroy = 100;
        v.failed = c.failed;
        // Any speed but 0 keeps the horn and its random draw out of this test.
        v.velocity = 5.0f;
        player.transform.set_position(v.transform().position() + Vec3(0.0f, 0.0f, c.distance));
        v.CheckDistance();
        Ref<GameObject> carro(&v.game_object());
        tick();
        EXPECT_EQ(!carro, c.removed);
        if (carro) {
            world.destroy(*carro);
            tick();
        }
    }
}

TEST_F(AIVehicleTest, TheDistanceCheckRunsAfterARandomDelayOfThreeToSevenThenEveryFiveSeconds)
{
    for (std::uint64_t seed : {3u, 8u, 21u}) {
        SCOPED_TRACE(seed);
        random::seed(seed);
        const int delay = random::range_int(3, 8);
        random::seed(seed);
        AIVehicle& v = car("Carro", {0.0f, 0.75f, 0.0f});
        v.player.reset(&player);
        v.distanceToDestroy = 50;
        // At most 1 km/h for about 12 s is less than 4 m, so the player at 60 stays beyond the
        // limit of 50 and at 10 stays within it.
        v.maxVelocity = 1; // barely moves
        player.transform.set_position({0.0f, 0.75f, 60.0f}); // too far from the start
        Ref<GameObject> carro(&v.game_object());
        live(*carro);
        // With a delay of 3 the clock stops at 2.95, 3.05, 7.85 and 8.05 s. The checks at 3 and 8
        // s each fall into one of the short steps, so the player can be moved on either side of
        // them.
        advance(static_cast<float>(delay) - 0.05f);
        ASSERT_TRUE(carro) << "not before the first delay";
        player.transform.set_position({0.0f, 0.75f, 10.0f}); // back in time for the first check
        advance(0.1f);
        ASSERT_TRUE(carro);
        player.transform.set_position({0.0f, 0.75f, 60.0f});
        advance(4.8f);
        EXPECT_TRUE(carro) << "the next check is 5 s after the first";
        advance(0.2f);
        EXPECT_FALSE(carro);
    }
}

TEST_F(AIVehicleTest, MissingReferencesStopTheirStepAndTheStepsAfterIt)
{
    // No horn on the sensor: the check stops at the horn, so the car is never removed.
    AIVehicle& silent = started({0.0f, 0.75f, 0.0f}, 40, false);
    player.transform.set_position({0.0f, 0.75f, 500.0f});
    advance(8.0f);
    EXPECT_TRUE(logged("AIVehicle.CheckDistance failed: missing AudioSource reference (Carro)"));
    world.destroy(silent.game_object());
    tick();

    // No player: the removal test fails after the horn test.
    AIVehicle& alone = started();
    alone.player.reset();
    log::clear_captured();
    World::guarded(alone, "CheckDistance", [&] { alone.CheckDistance(); });
    EXPECT_TRUE(logged("AIVehicle.CheckDistance failed: missing GameObject reference (Carro)"));
    world.destroy(alone.game_object());
    tick();

    // No waypoint: it moves and senses, but neither steers nor spins its wheels.
    AIVehicle& lost = started();
    GameObject& wheel = make("Roda", &lost.game_object());
    live(wheel);
    lost.wheels = {Ref<GameObject>(&wheel)};
    lost.LookAt.reset();
    lost.velocity = 40.0f;
    wall("Parede", {0.0f, 0.75f, 6.5f}); // about 3 m ahead of the sensor after the frame's move
    log::clear_captured();
    const Vec3 before = lost.transform().position();
    world.frame(0.1f);
    EXPECT_GT(lost.transform().position().z, before.z);
    EXPECT_EQ(lost.nextVelocity, 0) << "sensed";
    EXPECT_EQ(wheel.transform.local_rotation(), identity_rotation);
    EXPECT_TRUE(logged("AIVehicle.update failed: missing GameObject reference (Carro)"));
}

// A car driving at 36 km/h (10 m/s) toward a low free box that its rays pass over.
class BreakdownTest : public AIVehicleTest {
protected:
    AIVehicle& v = started({0.0f, 0.75f, 0.0f}, 36);
    AudioSource& engine_sound = *v.game_object().get_component<AudioSource>();
    Rigidbody& body = *v.game_object().get_component<Rigidbody>();

    // 36 is also the car's maximum, so speed and target agree and the car holds 10 m/s until
    // something hits it.
    BreakdownTest() { v.velocity = 36.0f; }

    GameObject& crate(const std::string& tag, Vec3 position = {0.0f, 0.25f, 5.0f})
    {
        GameObject& o = make("Caixa");
        o.tag = tag;
        o.transform.set_position(position);
        // Its top is at 0.25 + 0.25 = 0.5 and the rays run at 0.75, so the sensor misses the box
        // and the car hits it instead of braking.
        o.add_component<BoxCollider>().set_size({1.0f, 0.5f, 1.0f});
        o.add_component<Rigidbody>().mass = 1.0f;
        live(o);
        return o;
    }
    // Frames until the car breaks down, at most `seconds`.
    bool run_until_broken(float seconds)
    {
        const double end = world.time().since_start + seconds;
        while (!v.failed && world.time().since_start < end)
            tick();
        return v.failed;
    }
};

TEST_F(BreakdownTest, ACollisionMakesTheCarAFreeSilentBodyForSevenSecondsThenItDrivesOn)
{
    ASSERT_TRUE(engine_sound.is_playing());
    crate("Untagged");
    ASSERT_TRUE(run_until_broken(1.0f));
    const double broke_at = world.time().since_start;
    const float speed = v.velocity;
    EXPECT_NEAR(speed, 36.0f, 0.01f);
    EXPECT_FALSE(body.is_kinematic);
    EXPECT_FALSE(engine_sound.is_playing());

    // Another hit while broken down changes nothing: no new routine, no new 7 seconds.
    advance(3.0f);
    crate("Untagged", v.transform().position() + Vec3(0.0f, 2.0f, 0.0f));
    // This is 6.9 s after the breakdown, just short of its end. Had the second hit started the 7 s
    // again, the end would come near 10 s, and the loop below would give up at 8.
    advance(3.9f);
    EXPECT_TRUE(v.failed);
    EXPECT_EQ(v.velocity, speed) << "the speed is kept through the breakdown";
    while (v.failed && world.time().since_start < broke_at + 8.0)
        tick();
    EXPECT_NEAR(world.time().since_start - broke_at, 7.0, 0.03);
    EXPECT_TRUE(body.is_kinematic);
    EXPECT_TRUE(engine_sound.is_playing());
    EXPECT_EQ(v.velocity, speed) << "it drives on at the speed it had, not from a standstill";
    const Vec3 before = v.transform().position();
    tick();
    // At 10 m/s a frame of 1/60 s covers 0.17 m. A car starting from 0 would cover about a
    // millimetre.
    EXPECT_GT(glm::length(v.transform().position() - before), 0.1f);
}

TEST_F(BreakdownTest, ACollisionWithAJogadorObjectChangesNothing)
{
    GameObject& box = crate("Jogador");
    EXPECT_FALSE(run_until_broken(1.5f));
    EXPECT_TRUE(body.is_kinematic);
    EXPECT_TRUE(engine_sound.is_playing());
    EXPECT_GT(v.transform().position().z, 10.0f) << "it kept driving";
    EXPECT_GT(box.transform.position().z, 10.0f) << "pushing the box ahead";
}

// Four waypoints on the corners of a square of 30 m, and one live car. The order of the members
// matters: hand reads W0's component, so w0 has to be declared above it.
class AIWaypointTest : public TrafficTest {
protected:
    GameObject& w0 = waypoint("W0", {0.0f, 0.75f, 10.0f});
    GameObject& w1 = waypoint("W1", {0.0f, 0.75f, 40.0f});
    GameObject& w2 = waypoint("W2", {30.0f, 0.75f, 40.0f});
    GameObject& w3 = waypoint("W3", {30.0f, 0.75f, 10.0f});
    AIWaypoint& hand = *w0.get_component<AIWaypoint>();
    AIVehicle& v = car("Carro", {0.0f, 0.75f, 0.0f});
    Collider& body = *v.game_object().get_component<BoxCollider>();

    AIWaypointTest()
    {
        for (GameObject* w : {&w0, &w1, &w2, &w3})
            live(*w);
        live(v.game_object());
    }
};

TEST_F(AIWaypointTest, OnlyTheCarHeadingForTheWaypointIsHandedASuccessor)
{
    hand.nextWaypoint = {Ref<GameObject>(&w1), Ref<GameObject>(&w2), Ref<GameObject>(&w3)};
    for (std::uint64_t seed = 0; seed < 12; ++seed) {
        random::seed(seed);
        GameObject* expected = hand.nextWaypoint[random::range_int(0, 3)].get();
        random::seed(seed);
        v.LookAt.reset(&w0);
        hand.on_trigger_enter(body);
        EXPECT_EQ(v.LookAt.get(), expected) << "seed " << seed;
    }

    // Heading elsewhere, or not tagged "AI": the target stays and nothing is drawn.
    for (const char* tag : {"AI", "Player"}) {
        SCOPED_TRACE(tag);
        v.game_object().tag = tag;
        // Each case breaks just one of the two conditions: the car tagged AI heads for W3, and the
        // one tagged Player does head for W0.
        v.LookAt.reset(std::string(tag) == "AI" ? &w3 : &w0);
        GameObject* before = v.LookAt.get();
        random::seed(5);
        const int draw = random::range_int(0, 100);
        random::seed(5);
        hand.on_trigger_enter(body);
        EXPECT_EQ(v.LookAt.get(), before);
        EXPECT_EQ(random::range_int(0, 100), draw);
    }
    v.game_object().tag = "AI";

    // One successor is always the one handed on.
    hand.nextWaypoint = {Ref<GameObject>(&w2)};
    for (int i = 0; i < 5; ++i) {
        v.LookAt.reset(&w0);
        hand.on_trigger_enter(body);
        EXPECT_EQ(v.LookAt.get(), &w2);
    }

    // An empty list hands over nothing: the car keeps heading for this waypoint.
    hand.nextWaypoint.clear();
    v.LookAt.reset(&w0);
    // The draw over an empty list gives index 0, which does not exist. The failure comes before
    // LookAt is written, so the old target stays.
    EXPECT_FALSE(World::guarded(hand, "on_trigger_enter", [&] { hand.on_trigger_enter(body); }));
    EXPECT_EQ(v.LookAt.get(), &w0);
    EXPECT_TRUE(logged("AIWaypoint.on_trigger_enter failed: index 0 is outside an array of 0 (W0)"));
}

TEST_F(AIWaypointTest, ACarDrivesAroundAChainOfWaypoints)
{
    // A square: W0 -> W1 -> W2 -> W3 -> W0, the car starting short of W0 on its way to W1's
    // side. It crosses W0 first, heading for it, and then follows the chain.
    w0.get_component<AIWaypoint>()->nextWaypoint = {Ref<GameObject>(&w1)};
    w1.get_component<AIWaypoint>()->nextWaypoint = {Ref<GameObject>(&w2)};
    w2.get_component<AIWaypoint>()->nextWaypoint = {Ref<GameObject>(&w3)};
    w3.get_component<AIWaypoint>()->nextWaypoint = {Ref<GameObject>(&w0)};
    GameObject& player = make("Player");
    live(player);
    v.player.reset(&player);
    v.distanceToDestroy = 1000;
    v.LookAt.reset(&w0);
    v.velocity = 40.0f;
    std::vector<std::string> visited;
    // A name is added only when the target changes, so each leg gives one entry. The limit of 1000
    // frames ends the run if the car misses a waypoint.
    for (int i = 0; i < 50 * 20 && visited.size() < 5; ++i) {
        tick();
        const std::string target = v.LookAt->name;
        if (visited.empty() || visited.back() != target)
            visited.push_back(target);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"W0", "W1", "W2", "W3", "W0"}));
}

}
