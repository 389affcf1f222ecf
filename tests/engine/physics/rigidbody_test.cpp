/*
 * Exercises how rigid bodies pass between code and Bullet: switching between kinematic and free,
 * pushes, teleports, colliders hung below a body, and the sync of moved bodies across threads.
 * Each test builds its objects with the fixture, changes them by code, steps the world with tick
 * or advance, and then compares poses, velocities, heard messages, ray hits or step statistics.
 * Changes are made before a step and looked at after it. Tests that loop over cases in one world
 * destroy their objects before the next round.
 */
#include "tests/engine/physics/physics_fixture.h"

#include <cmath>
#include <functional>
#include <string>

namespace av::test {
namespace {

using RigidbodyTest = PhysicsTest;

TEST_F(RigidbodyTest, AKinematicBodyTurnsFreeAndBackAtRunTime)
{
    struct Case {
        const char* name;
        std::function<void(Rigidbody&, bool)> set;
    };
    // Both routes go through the same checks, so a switch made by assigning the field must work as
    // fully as one made through the setter.
    const std::vector<Case> cases = {
        {"set_kinematic", [](Rigidbody& rb, bool k) { rb.set_kinematic(k); }},
        {"field written", [](Rigidbody& rb, bool k) { rb.is_kinematic = k; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody& car = body("Car", {0, 5, 0});
        tick(10);
        EXPECT_EQ(car.transform().position().y, 5.0f);

        c.set(car, false);
        tick(25); // half a second of free fall: about 1.2 m
        const float fallen = car.transform().position().y;
        // Moving in steps falls slightly further than the formula: with 0.02 s steps that add to
        // the speed first, 25 steps give 9.81 * 0.0004 * 325 = 1.275 m against 1.226 m, well
        // within the tolerance.
        EXPECT_NEAR(fallen, 5.0f - 0.5f * 9.81f * 0.25f, 0.1f);
        EXPECT_LT(car.velocity().y, -4.0f);

        c.set(car, true);
        tick(10);
        // At about 4.9 m/s one step of 0.02 s covers 0.1 m, so the tolerance admits one more step
        // of falling but not two.
        EXPECT_NEAR(car.transform().position().y, fallen, 0.15f); // at most the step in flight
        const float held = car.transform().position().y;
        tick(10);
        EXPECT_EQ(car.transform().position().y, held);
        EXPECT_EQ(car.velocity(), Vec3(0.0f));

        // Moved by code, it reports the velocity of the move.
        car.transform().translate({0, 0, 0.5f});
        tick();
        // Half a metre in a step of 0.02 s is 25 m/s.
        EXPECT_NEAR(car.velocity().z, 0.5f / world.time().fixed_delta, 0.01f);
        EXPECT_EQ(car.transform().position().z, 0.5f);

        // The next case puts its car at the same place, so this one has to be gone first.
        world.destroy(car.game_object());
        tick();
    }
}

// A traffic car: kinematic until something hits it, then free until told otherwise.
class BreaksDown : public Component {
    AV_COMPONENT(BreaksDown)
public:
    void on_collision_enter(const Collision&) override { game_object().get_component<Rigidbody>()->set_kinematic(false); }
};

TEST_F(RigidbodyTest, AHitKinematicBodyCanTurnFreeInsideItsCollision)
{
    Rigidbody& car = body("Car", {0, 0, 0}, true, {2, 1, 4});
    car.game_object().add_component<BreaksDown>();
    Rigidbody& ball = body("Ball", {0, 0, -5}, false);
    ball.use_gravity = false;
    ball.set_velocity({0, 0, 10});
    // The car's near face is at z = -2, so at 10 m/s the ball's front has 2.5 m to go. That leaves
    // about 0.75 s of falling, some 2.8 m and 7 m/s, far past the limits checked below.
    advance(1.0f); // the hit comes after a quarter of a second
    EXPECT_EQ(heard(), (Lines{"Car: collision Ball via Ball", "Ball: collision Car via Car"}));
    EXPECT_FALSE(car.is_kinematic);
    // Free now, the car falls; gravity never moved it while it was kinematic.
    EXPECT_LT(car.transform().position().y, -1.0f);
    EXPECT_LT(car.velocity().y, -2.0f);
}

TEST_F(RigidbodyTest, VelocitiesAndForcesMoveFreeBodiesOnly)
{
    struct Case {
        ForceMode mode;
        Vec3 push; // each gives a 2 kg body 1 m/s along x in one step
    };
    const float step = world.time().fixed_delta;
    // With a step of 0.02 s: 100 N on 2 kg is 50 m/s2, and 50 * 0.02 = 1 m/s; an impulse of 2 is
    // divided by the mass, a velocity change is taken as it is.
    for (const Case& c : {Case{ForceMode::Force, {100, 0, 0}}, Case{ForceMode::Acceleration, {50, 0, 0}},
                          Case{ForceMode::Impulse, {2, 0, 0}}, Case{ForceMode::VelocityChange, {1, 0, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Rigidbody& free = body("Free", {0, 0, 0}, false);
        free.mass = 2;
        free.use_gravity = false;
        Rigidbody& kinematic = body("Kinematic", {0, 10, 0}, true);
        tick();
        free.add_force(c.push, c.mode);
        kinematic.add_force(c.push, c.mode);
        kinematic.set_velocity({5, 0, 0});
        tick();
        EXPECT_NEAR(free.velocity().x, 1.0f, 1e-4f);
        // A whole step's travel at the new speed: the push counts before the position is advanced,
        // within the same step.
        EXPECT_NEAR(free.transform().position().x, step, 1e-4f);
        EXPECT_EQ(kinematic.velocity(), Vec3(0.0f));
        EXPECT_EQ(kinematic.transform().position(), Vec3(0, 10, 0));
        world.destroy(free.game_object());
        world.destroy(kinematic.game_object());
        tick();
    }
}

TEST_F(RigidbodyTest, CodeTeleportsAFreeBodyAndKeepsItsVelocity)
{
    Rigidbody& ball = body("Ball", {0, 0, 0}, false);
    ball.use_gravity = false;
    ball.set_velocity({1, 0, 0});
    tick(5);
    ball.transform().set_position({0, 0, 100});
    tick();
    // The teleport also put x back to 0, so only the one step since then shows, 0.02 m rather than
    // the 0.12 m of six steps.
    EXPECT_NEAR(ball.transform().position().x, world.time().fixed_delta, 1e-4f);
    EXPECT_EQ(ball.transform().position().z, 100.0f);
    EXPECT_NEAR(ball.velocity().x, 1.0f, 1e-5f);
}

TEST_F(RigidbodyTest, AVelocitySetBeforeTheBodyJoinsIsKept)
{
    GameObject& o = make("Ball");
    o.add_component<SphereCollider>();
    auto& rb = o.add_component<Rigidbody>();
    rb.use_gravity = false;
    // Set before live, while the object has not joined the world yet; 50 steps of 0.02 s at 3 m/s
    // then make 3 m.
    rb.set_velocity({0, 3, 0});
    live(o);
    tick(50);
    EXPECT_NEAR(o.transform.position().y, 3.0f, 1e-3f);
}

TEST_F(RigidbodyTest, OnlyWhatCodeMovedReachesBullet)
{
    box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Rigidbody& a = body("A", {-3, 2, 0});
    body("B", {3, 2, 0});
    body("Falling", {0, 5, 0}, false);
    tick(3);
    EXPECT_EQ(physics.stats().synced_last_step, 0u); // a free body moved by the physics is not a move by code
    a.transform().translate({0, 0, 0.1f});
    tick();
    // B is just as kinematic but was left alone, so it must not be counted.
    EXPECT_EQ(physics.stats().synced_last_step, 1u);
}

TEST_F(RigidbodyTest, CollidersAddedBelowABodyMoveWithIt)
{
    Rigidbody& car = body("Car", {0, 0, 0});
    tick();
    GameObject& bumper = make("Bumper", &car.game_object());
    bumper.transform.set_local_position({0, 0, 3});
    bumper.add_component<BoxCollider>();
    live(bumper);
    car.transform().set_position({10, 0, 0});
    tick();
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast({10, 0, 10}, {0, 0, -1}, 20, &hit));
    EXPECT_EQ(hit.object, &bumper);
    EXPECT_EQ(hit.rigidbody, &car);
    // The bumper's front face is at z = 3.5, and 10 - 3.5 = 6.5. Had the bumper stayed behind, the
    // ray would go on to the car's own box.
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
}


// The bodies' moves are taken into Bullet on the world's threads, a run of bodies
// each. Among many cars that drive through volumes: cars under a moving parent, one
// that breaks down (free) and drives on, two whose poses go out of all measure and
// come back. Every step hears the same, logs the same and syncs as many at every
// thread count.
TEST_F(RigidbodyTest, BodiesSyncTheSameOnEveryThreadCount)
{
    const auto drive = [&](int threads) {
        world.set_threads(threads);
        // The captured lines become part of the result, so those of an earlier run must not
        // remain.
        log::clear_captured();
        std::vector<GameObject*> made;
        for (int i = 0; i < 20; ++i)
            made.push_back(&box("Zone" + std::to_string(i), {static_cast<float>(i) * 4.0f, 0, 0}, {1, 1, 300}, true).game_object());
        GameObject& convoy = make("Convoy");
        GameObject& huge = make("Huge");
        huge.transform.set_local_scale(Vec3(std::ldexp(1.0f, 100)));
        live(convoy);
        live(huge);
        made.insert(made.end(), {&convoy, &huge});
        std::vector<Rigidbody*> cars;
        for (int i = 0; i < 150; ++i) {
            const bool far = i == 77 || i == 140;
            GameObject* parent = i % 10 == 3 ? &convoy : far ? &huge : nullptr;
            GameObject& o = make("Car" + std::to_string(i), parent);
            o.transform.set_local_position({-3.0f, 0, static_cast<float>(i) * 2.0f});
            // Cancels the parent's scale of 2^100 exactly, so the box keeps its ordinary size and
            // only the position can overflow.
            if (far)
                o.transform.set_local_scale(Vec3(std::ldexp(1.0f, -100)));
            o.add_component<BoxCollider>().set_size({2, 1, 1});
            Rigidbody& rb = o.add_component<Rigidbody>();
            rb.is_kinematic = true;
            o.add_component<Listener>();
            live(o);
            // Cars under a parent go when the parent is destroyed, so they are not listed.
            if (!parent)
                made.push_back(&o);
            cars.push_back(&rb);
        }
        Lines log;
        for (int t = 0; t < 60; ++t) {
            // Every fourth car stands still; the others cover 18 to 21.6 m in 60 steps, across
            // several of the zones 4 m apart.
            for (std::size_t i = 0; i < cars.size(); ++i)
                if (i % 4 != 0)
                    cars[i]->transform().translate({0.3f + 0.01f * static_cast<float>(i % 7), 0, 0}, Space::World);
            convoy.transform.translate({0, 0, 0.05f});
            if (t == 20)
                cars[41]->set_kinematic(false);
            if (t == 40)
                cars[41]->set_kinematic(true);
            // 2^30 under a scale of 2^100 is 2^130, beyond the largest float, so the pose turns
            // infinite at step 30 and finite again at step 35. Car 140 is moved before car 77 on
            // purpose of the order check below.
            if (t == 30 || t == 35)
                for (int i : {140, 77})
                    cars[i]->transform().set_local_position({0, t == 30 ? std::ldexp(1.0f, 30) : 0.0f, 0});
            tick();
            for (const std::string& line : heard())
                log.push_back(std::to_string(t) + " " + line);
            log.push_back(std::to_string(t) + " synced " + std::to_string(physics.stats().synced_last_step));
        }
        log.insert(log.end(), log_lines().begin(), log_lines().end());
        for (GameObject* o : made)
            world.destroy(*o);
        // Drops the messages that the destruction causes, which would otherwise open the next
        // run's log.
        tick(2);
        heard();
        return log;
    };
    const Lines one = drive(1);
    const auto at = [&](const std::string& line) { return std::find(one.begin(), one.end(), line) - one.begin(); };
    // Car77 is reported first although it was moved second: the order of the messages must not
    // follow the order of the moves.
    EXPECT_LT(at("Physics: Huge/Car77: a pose that is not finite stays out of the physics"),
              at("Physics: Huge/Car140: a pose that is not finite stays out of the physics"));
    // Guards against equal but nearly empty logs; only the cars' own lines contain these words, as
    // a zone's line reads "enter Car".
    EXPECT_GT(std::count_if(one.begin(), one.end(), [](const std::string& l) { return l.find("enter Zone") != std::string::npos; }), 100);
    for (int threads : {2, 4, 8})
        EXPECT_EQ(drive(threads), one) << threads << " threads";
}

}
}
