#include "tests/engine/physics/physics_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace av::test {
namespace {

using TriggerTest = PhysicsTest;

TEST_F(TriggerTest, TwoObjectsInOneVolumeEnterAndLeaveApart)
{
    box("Zone", {0, 0, 0}, Vec3(4.0f), true);
    Rigidbody& a = body("A", {10, 0, 0});
    Rigidbody& b = body("B", {-10, 0, 0});
    tick();
    EXPECT_EQ(heard(), Lines{});

    a.transform().set_position({1, 0, 0});
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: enter A", "A: enter Zone"}));

    b.transform().set_position({-1, 0, 0});
    tick(5); // A stays inside: no second enter
    EXPECT_EQ(heard(), (Lines{"Zone: enter B", "B: enter Zone"}));

    a.transform().set_position({10, 0, 0});
    tick(5);
    EXPECT_EQ(heard(), (Lines{"Zone: leave A", "A: leave Zone"}));

    b.transform().translate({-0.5f, 0, 0}); // still inside
    tick(3);
    EXPECT_EQ(heard(), Lines{});
}

TEST_F(TriggerTest, OverlapIsByShapeNotByBoundingBox)
{
    // A box turned 45 degrees about y: its bounding box reaches x = 1.41, its shape
    // only along the diagonal.
    BoxCollider& zone = box("Zone", {0, 0, 0}, Vec3(2.0f), true);
    zone.transform().set_euler_angles({0, 45, 0});
    GameObject& ball = make("Ball");
    ball.add_component<SphereCollider>().set_radius(0.25f);
    ball.add_component<Rigidbody>().is_kinematic = true;
    ball.transform.set_position({1.0f, 0, 1.0f}); // 0.16 off the nearest face: bounds overlap, shapes do not
    live(ball);
    tick(3);
    EXPECT_EQ(heard(), Lines{});

    ball.transform.set_position({0.8f, 0, 0.8f}); // 0.12 deep
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: enter Ball"}));

    ball.transform.set_position({0.95f, 0, 0.95f}); // 0.09 off, bounds still overlapping
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: leave Ball"}));
}

TEST_F(TriggerTest, ABoxOfACarMeetsATurnedBoxByShape)
{
    // The zone's diagonal axis parts the two boxes while their bounds overlap.
    BoxCollider& zone = box("Zone", {0, 0, 0}, Vec3(2.0f), true);
    zone.transform().set_euler_angles({0, 45, 0});
    Rigidbody& car = body("Car", {2.3f, 0, 2.3f}, true, Vec3(2.0f));
    tick(3);
    EXPECT_EQ(heard(), Lines{});

    car.transform().set_position({1.6f, 0, 1.6f}); // 0.15 deep along the diagonal
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: enter Car", "Car: enter Zone"}));

    car.transform().set_position({1.75f, 0, 1.75f}); // 0.06 off
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: leave Car", "Car: leave Zone"}));
}

TEST_F(TriggerTest, MovesByCodeCountAtTheNextFixedStep)
{
    frame_seconds = world.time().fixed_delta / 2; // a step every second frame
    box("Zone", {0, 0, 0}, Vec3(2.0f), true);
    Rigidbody& car = body("Car", {0, 0, 20});
    tick(2);

    car.transform().set_position({0, 0, 0}); // a teleport, not a slide
    tick();
    EXPECT_EQ(heard(), Lines{});
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: enter Car", "Car: enter Zone"}));

    // A static volume moved by code counts the same way.
    BoxCollider& gate = box("Gate", {0, 50, 0}, Vec3(2.0f), true);
    tick(2);
    gate.transform().set_position({0, 0.5f, 0});
    tick(2);
    EXPECT_EQ(heard(), (Lines{"Gate: enter Car", "Car: enter Gate"}));
}

TEST_F(TriggerTest, AFallingBodyAndItsVolumePassWhatTheyMeet)
{
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    box("Ledge", {1.6f, 4, 0}, {1, 0.2f, 1}); // beside the fall: only the halo reaches it
    box("Pool", {0, 0.5f, 0}, {4, 1, 4}, true);
    GameObject& ball = make("Ball");
    ball.transform.set_position({0, 8, 0});
    ball.add_component<SphereCollider>().set_radius(0.5f);
    ball.add_component<Rigidbody>();
    ball.add_component<Listener>();
    GameObject& halo = make("Halo", &ball);
    auto& ring = halo.add_component<SphereCollider>();
    ring.set_radius(1.5f);
    ring.set_trigger(true);
    halo.add_component<Listener>();
    live(ball);
    advance(3.0f);
    // The halo meets the pool's top at y = 1, the floor's at 0, then the ball the pool.
    EXPECT_EQ(heard(), (Lines{"Halo: enter Ledge", "Ball: enter Ledge", "Ledge: enter Halo",
                              "Halo: leave Ledge", "Ball: leave Ledge", "Ledge: leave Halo",
                              "Pool: enter Halo", "Halo: enter Pool", "Ball: enter Pool",
                              "Halo: enter Floor", "Ball: enter Floor", "Floor: enter Halo",
                              "Pool: enter Ball", "Ball: enter Pool",
                              "Floor: collision Ball via Ball", "Ball: collision Floor via Floor"}));
}

TEST_F(TriggerTest, StaticCollidersDoNotMeetEachOther)
{
    box("Zone", {0, 0, 0}, Vec3(2.0f), true);
    box("Post", {0, 0, 0});
    box("Marker", {0, 0, 0}, Vec3(1.0f), true);
    tick(3);
    EXPECT_EQ(heard(), Lines{});
}

// Every way a collider stops being inside a volume sends its leave, at once, to the
// side that is still active; nothing follows later.
TEST_F(TriggerTest, LeavingWithoutMovingSendsTheLeave)
{
    struct Case {
        const char* name;
        std::function<void(World&, GameObject& holder, GameObject& thing, GameObject& zone)> end;
        Lines immediately;
        Lines after_a_step;
    };
    const std::vector<Case> cases = {
        {"collider disabled", [](World&, GameObject&, GameObject& t, GameObject&) { t.get_component<BoxCollider>()->set_enabled(false); },
         {"Zone: leave Thing", "Thing: leave Zone"}, {}},
        {"object deactivated", [](World&, GameObject&, GameObject& t, GameObject&) { t.set_active(false); },
         {"Zone: leave Thing"}, {}},
        {"parent deactivated", [](World&, GameObject& h, GameObject&, GameObject&) { h.set_active(false); },
         {"Zone: leave Thing"}, {}},
        {"volume disabled", [](World&, GameObject&, GameObject&, GameObject& z) { z.get_component<BoxCollider>()->set_enabled(false); },
         {"Zone: leave Thing", "Thing: leave Zone"}, {}},
        {"volume deactivated", [](World&, GameObject&, GameObject&, GameObject& z) { z.set_active(false); },
         {"Thing: leave Zone"}, {}},
        // Destroys happen at the end of the frame: the leave comes in that frame.
        {"object destroyed", [](World& w, GameObject&, GameObject& t, GameObject&) { w.destroy(t); w.frame(0.0f); },
         {"Zone: leave Thing"}, {}},
        {"volume made solid", [](World&, GameObject&, GameObject&, GameObject& z) { z.get_component<BoxCollider>()->set_trigger(false); },
         {}, {"Zone: leave Thing", "Thing: leave Zone"}},
        // Without its body the collider is static, and static colliders meet no volume.
        {"body disabled", [](World&, GameObject&, GameObject& t, GameObject&) { t.get_component<Rigidbody>()->set_enabled(false); },
         {}, {"Zone: leave Thing", "Thing: leave Zone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& zone = box("Zone", {0, 0, 0}, Vec3(2.0f), true).game_object();
        GameObject& holder = make("Holder");
        GameObject& thing = make("Thing", &holder);
        thing.add_component<BoxCollider>();
        thing.add_component<Rigidbody>().is_kinematic = true;
        thing.add_component<Listener>();
        live(holder);
        tick();
        ASSERT_EQ(heard(), (Lines{"Zone: enter Thing", "Thing: enter Zone"}));

        c.end(world, holder, thing, zone);
        EXPECT_EQ(heard(), c.immediately);
        tick(3);
        EXPECT_EQ(heard(), c.after_a_step);

        world.destroy(zone);
        world.destroy(holder);
        tick();
        heard();
    }
}

TEST_F(TriggerTest, ACollidersComingBackInsideEntersAgain)
{
    box("Zone", {0, 0, 0}, Vec3(2.0f), true);
    Rigidbody& thing = body("Thing", {0, 0, 0});
    tick();
    heard();
    thing.game_object().set_active(false);
    heard();
    thing.game_object().set_active(true);
    EXPECT_EQ(heard(), Lines{}); // not before the next step
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: enter Thing", "Thing: enter Zone"}));
}

TEST_F(TriggerTest, ASceneChangeTellsNoLeaves)
{
    box("Zone", {0, 0, 0}, Vec3(2.0f), true);
    body("Thing", {0, 0, 0});
    box("Later", {0, 0, 0}, Vec3(1.0f), true); // destroyed after the thing, it would hear first
    tick();
    ASSERT_EQ(heard().size(), 4u);
    world.replace_scene(world.make_scene("Next"));
    tick();
    EXPECT_EQ(heard(), Lines{});
}

// A checkpoint switches its own colliders off as something enters it: the leave of
// the collider it is telling about follows, and a second entry in the same step is
// never told at all (no leave without an enter).
class SwitchesOffOnEnter : public Component {
    AV_COMPONENT(SwitchesOffOnEnter)
public:
    void on_trigger_enter(Collider&) override
    {
        for (auto* c : game_object().get_components_in_children<Collider>())
            c->set_enabled(false);
    }
};

TEST_F(TriggerTest, AVolumeSwitchedOffByItsOwnEnterReportsNoMore)
{
    BoxCollider& zone = box("Zone", {0, 0, 0}, Vec3(4.0f), true);
    zone.game_object().add_component<SwitchesOffOnEnter>();
    Rigidbody& a = body("A", {0, 0, 20});
    Rigidbody& b = body("B", {0, 0, -20});
    tick();
    a.transform().set_position({0.5f, 0, 0});
    b.transform().set_position({-0.5f, 0, 0});
    tick(3);
    EXPECT_EQ(heard(), (Lines{"Zone: enter A", "A: enter Zone", "Zone: leave A", "A: leave Zone"}));
}

TEST_F(TriggerTest, ABodysCollidersAreToldApartAndTheBodyHearsEach)
{
    box("Zone", {0, 0, 0}, Vec3(6.0f), true);
    GameObject& car = make("Car");
    car.transform.set_position({0, 0, 30});
    car.add_component<Rigidbody>().is_kinematic = true;
    car.add_component<Listener>().set_enabled(false); // disabled components hear too
    box("Bumper", {0, 0, 1}, Vec3(1.0f), false, &car);
    box("Roof", {0, 1, 0}, Vec3(1.0f), false, &car);
    live(car);
    tick();
    EXPECT_EQ(heard(), Lines{});

    car.transform.set_position({0, 0, 0});
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: enter Bumper", "Bumper: enter Zone", "Car: enter Zone", "Zone: enter Roof",
                              "Roof: enter Zone", "Car: enter Zone"}));

    // Only the roof sticks out: one pair ends.
    car.transform.set_position({0, 0, -3.6f});
    tick();
    EXPECT_EQ(heard(), (Lines{"Zone: leave Roof", "Roof: leave Zone", "Car: leave Zone"}));
}

TEST_F(TriggerTest, AKinematicBodysVolumeMeetsStaticAndKinematicColliders)
{
    GameObject& car = make("Car");
    car.add_component<Rigidbody>().is_kinematic = true;
    car.add_component<Listener>();
    box("Sensor", {0, 0, 2}, Vec3(1.0f), true, &car);
    live(car);
    box("Wall", {0, 0, 2.5f});
    body("Other", {0, 0, 1.5f});
    tick(3);
    EXPECT_EQ(heard(), (Lines{"Sensor: enter Wall", "Car: enter Wall", "Wall: enter Sensor", "Sensor: enter Other",
                              "Car: enter Other", "Other: enter Sensor"}));
}

TEST_F(TriggerTest, KinematicBoxesKeptOutOfBulletHearWhatBulletWouldTellThem)
{
    // Cars of one box each drive and turn through a field of turned volumes, and a
    // free body drives through the cars; one car stops, and its box moves off its
    // centre while it stands. The world keeps such cars out of Bullet while no free
    // body is near; a volume of another shape anywhere has Bullet meet every kinematic
    // body itself. Both runs hear the same, in the same order.
    const auto drive = [&](bool all_in_bullet) {
        std::vector<GameObject*> made;
        if (all_in_bullet) {
            GameObject& o = make("Ball");
            o.transform.set_position({500, 0, 500});
            auto& ball = o.add_component<SphereCollider>();
            ball.set_radius(1.0f);
            ball.set_trigger(true);
            live(o);
            made.push_back(&o);
        }
        for (int i = 0; i < 40; ++i) {
            BoxCollider& zone = box("Zone" + std::to_string(i), {static_cast<float>(i % 8) * 3.0f, 0, static_cast<float>(i / 8) * 3.0f},
                                    {1.0f + static_cast<float>(i % 3), 1.0f, 0.5f + static_cast<float>(i % 4)}, true);
            zone.transform().set_euler_angles({0, static_cast<float>(i * 37 % 90), 0});
            made.push_back(&zone.game_object());
        }
        std::vector<Rigidbody*> cars;
        for (int i = 0; i < 12; ++i) {
            cars.push_back(&body("Car" + std::to_string(i), {-6.0f, 0, static_cast<float>(i) * 1.25f}, true, {2.2f, 0.75f, 0.9f}));
            made.push_back(&cars.back()->game_object());
        }
        Rigidbody& free = body("Free", {10, 0, -2}, false);
        free.use_gravity = false;
        made.push_back(&free.game_object());
        tick();
        free.set_velocity({0, 0, 4.0f});
        Lines log;
        int most_parked = 0;
        for (int t = 0; t < 150; ++t) {
            if (t == 100)
                cars[0]->game_object().get_component<BoxCollider>()->set_center({0.0f, 0.0f, 1.6f});
            for (std::size_t i = t < 90 ? 0 : 1; i < cars.size(); ++i) {
                Transform& car = cars[i]->transform();
                car.translate({0.21f + 0.01f * static_cast<float>(i), 0, 0.03f * std::sin(0.1f * static_cast<float>(t + i))}, Space::World);
                car.rotate(world_up, 1.5f * std::cos(0.05f * static_cast<float>(t * (i + 1))));
            }
            tick();
            for (const std::string& line : heard())
                log.push_back(std::to_string(t) + " " + line);
            most_parked = std::max(most_parked, static_cast<int>(physics.stats().parked));
        }
        const Vec3 p = free.transform().position();
        log.push_back("free at " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        EXPECT_EQ(most_parked, all_in_bullet ? 0 : 12);
        for (GameObject* o : made)
            world.destroy(*o);
        tick(2);
        heard();
        return log;
    };
    const Lines parked = drive(false);
    EXPECT_GT(std::count_if(parked.begin(), parked.end(), [](const std::string& l) { return l.find("collision") != std::string::npos; }), 0);
    EXPECT_GT(parked.size(), 100u);
    EXPECT_EQ(parked, drive(true));
}


// A car kept out of Bullet that stands still keeps the pairs it had, and hears each
// change around it all the same: a volume that moves away and back, is switched off
// and on, joins over it, a box of its own shrunk out of a volume, a visit to Bullet
// while a free body is near (no news for the car: its pairs go on), and the car
// switched off.
TEST_F(TriggerTest, ACarStandingStillHearsEveryChangeAroundIt)
{
    BoxCollider& zone = box("Zone", {0, 0, 0}, Vec3(6.0f), true);
    Rigidbody& car = body("Car", {0, 0, 0}, true, {2, 1, 4});
    tick(3);
    EXPECT_EQ(physics.stats().parked, 1u);
    EXPECT_EQ(heard(), (Lines{"Zone: enter Car", "Car: enter Zone"}));

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the volume moves away", [&] { zone.transform().set_position({20, 0, 0}); }},
        {"and back", [&] { zone.transform().set_position({0, 0, 0}); }},
        {"switched off", [&] { zone.set_enabled(false); }},
        {"and on", [&] { zone.set_enabled(true); }},
        {"a second volume joins over the car's front", [&] { box("Front", {0, 0, 2.5f}, Vec3(2.0f), true); }},
        {"the car's box shrinks out of it", [&] { car.game_object().get_component<BoxCollider>()->set_size({2, 1, 2}); }},
    };
    const std::vector<Lines> expected = {
        {"Zone: leave Car", "Car: leave Zone"},
        {"Zone: enter Car", "Car: enter Zone"},
        {"Zone: leave Car", "Car: leave Zone"},
        {"Zone: enter Car", "Car: enter Zone"},
        {"Front: enter Car", "Car: enter Front"},
        {"Front: leave Car", "Car: leave Front"},
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(changes[i].first);
        changes[i].second();
        tick();
        EXPECT_EQ(heard(), expected[i]);
        tick(3); // standing still, it hears nothing more
        EXPECT_EQ(heard(), Lines{});
    }

    Rigidbody& free = body("Free", {0, 1.5f, 0}, false);
    free.use_gravity = false;
    tick(3);
    EXPECT_EQ(physics.stats().parked, 0u);
    free.transform().set_position({50, 0, 50});
    tick(3);
    EXPECT_EQ(physics.stats().parked, 1u);
    EXPECT_EQ(heard(), (Lines{"Zone: enter Free", "Free: enter Zone", "Zone: leave Free", "Free: leave Zone"}));

    car.game_object().set_active(false); // an object switched off hears no more
    EXPECT_EQ(heard(), (Lines{"Zone: leave Car"}));
    tick(3);
    EXPECT_EQ(heard(), Lines{});
}

}
}
