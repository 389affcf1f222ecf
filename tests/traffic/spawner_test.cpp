/*
 * Tests how traffic comes into being and how scene objects are switched or painted. A controller
 * turns its weights into intervals when it starts and opens or closes spawning at each count; a
 * spawn point below it waits, then tries at a fixed beat to copy the rows its draw falls into.
 * build() only sets this up, live() starts it, and advance() carries the clock past the moments at
 * which something should happen. Random outcomes are known beforehand because a test makes the
 * same draws from the same seed.
 */
#include "engine/render/mesh_renderer.h"
#include "tests/traffic/traffic_fixture.h"
#include "traffic/ai_controller.h"
#include "traffic/ai_instantiate.h"
#include "traffic/ai_otimization.h"
#include "traffic/random_mat.h"
#include "traffic/spawn_extra.h"

#include <algorithm>
#include <map>

using namespace av;
using namespace av::test;

namespace {

// A controller "Trafego" with one spawn point "Trafego/Spawn" at (0, 0.75, 0), turned
// to face +x, the waypoint W0 ahead of it and the player 50 m away. Every attempt
// of the spawn point comes 2 s after the one before; the traffic is counted every 3 s.
class SpawnerTest : public TrafficTest {
protected:
    // Cars as the town's, and a template without an AIVehicle (tests/traffic/content/templates).
    SpawnerTest() : TrafficTest(TRAFFIC_TEST_CONTENT)
    {
        player.tag = "Player";
        player.transform.set_position({0.0f, 0.75f, 50.0f});
        live(player);
        live(w0);
    }

    // The base constructor has loaded the content by the time these members are set up, so the
    // templates can be looked up here.
    const Template& a = *scenes.find_template("CarroA");
    const Template& b = *scenes.find_template("CarroB");
    const Template& c = *scenes.find_template("CarroC");
    const Template& bare = *scenes.find_template("Caixote");
    GameObject& player = make("Jogador");
    GameObject& w0 = waypoint("W0", {10.0f, 0.75f, 0.0f});
    // Filled by build() and usable until tear_down(), which destroys the objects behind them.
    GameObject* trafego = nullptr;
    AIController* controller = nullptr;
    AIInstantiate* spawn = nullptr;

    struct Row {
        const Template* t;
        float weight;
    };
    // Leaves everything dormant, so a test can still change fields before it calls live(*trafego).
    // With these values the player must be between 10 and 150 m away, attempts come every 2 s and
    // the cap is 10 cars.
    AIController& build(const std::vector<Row>& rows, bool can_instantiate = true)
    {
        trafego = &make("Trafego");
        controller = &trafego->add_component<AIController>();
        for (const Row& r : rows) {
            Vehicles v;
            v.vehiclePrefab = TemplateRef(r.t);
            v.chanceInstantiate = r.weight;
            v.minChance = 123.0f; // a scene value is replaced
            controller->vehiclesToInstantiate.push_back(v);
        }
        controller->minDistanceToInstantiate = 10;
        controller->distanceToDestroy = 100;
        controller->timeToIntantiate = 2;
        controller->timeToCheck = 3;
        controller->canInstantiate = can_instantiate;
        controller->maxVehicles = 10;
        spawn = &spawn_point("Spawn", {0.0f, 0.75f, 0.0f});
        return *controller;
    }
    AIInstantiate& spawn_point(const std::string& name, Vec3 position)
    {
        GameObject& o = make(name, trafego);
        // The cars' rays can meet triggers and would take the volume for an obstacle, so it sits
        // on the layer they ignore.
        o.layer = physics::ignore_raycast_layer;
        o.transform.set_position(position);
        o.transform.set_rotation(euler(0.0f, 90.0f, 0.0f));
        auto& volume = o.add_component<BoxCollider>();
        volume.set_size({4.0f, 3.0f, 5.0f});
        volume.set_trigger(true);
        auto& s = o.add_component<AIInstantiate>();
        s.nextWaypoint.reset(&w0);
        return s;
    }
    void tear_down()
    {
        // The cars stand at the top level and not below the controller, so destroying that object
        // alone would leave them for the next case.
        for (GameObject* car : world.find_all_with_tag("AI"))
            world.destroy(*car);
        if (trafego)
            world.destroy(*trafego);
        tick();
        trafego = nullptr;
    }

    // The draws of one spawn point's first attempt for a seed: its first wait, then
    // the weighted draw.
    struct Draws {
        int wait;
        float r;
    };
    // The calls must keep the order and the ranges in which a spawn point draws: first the wait of
    // 0 to 9 whole seconds, then the number for the table. The last seeding rewinds the generator,
    // so anything else that draws between this and the start of the spawn point spoils the
    // prediction.
    static Draws draws(std::uint64_t seed, float max_randon)
    {
        random::seed(seed);
        Draws d;
        d.wait = random::range_int(0, 10);
        d.r = random::range_float(0.0f, max_randon);
        random::seed(seed);
        return d;
    }
    // Brings the controller to life and runs until just after the spawn point's first attempt.
    void first_attempt(const Draws& d)
    {
        live(*trafego);
        // The attempt comes 2 s after the first wait: a wait of 4 puts it at 6 s and the clock at
        // 6.1, before the second attempt at 8.
        advance(static_cast<float>(d.wait) + 2.0f + 0.1f);
    }
    static std::vector<std::string> cars()
    {
        std::vector<std::string> names;
        for (GameObject* car : World::current().find_all_with_tag("AI"))
            names.push_back(car->name);
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(SpawnerTest, TheWeightsBecomeConsecutiveIntervalsAtStart)
{
    struct Case {
        std::vector<float> weights;
        std::vector<std::pair<float, float>> intervals;
        float max_randon;
    };
    // Each row's lower end is the upper end of the row before, and chanceInstantiate changes from
    // a weight to an upper end. A negative weight steps back: 5, -3, 4 gives the ends 5, 2 and 6,
    // so the middle interval is reversed and the last one overlaps the first.
    const Case cases[] = {
        {{5, 3, 2}, {{0, 5}, {5, 8}, {8, 10}}, 10},
        {{5, 0, 2}, {{0, 5}, {5, 5}, {5, 7}}, 7},
        {{5, -3, 4}, {{0, 5}, {5, 2}, {2, 6}}, 6},
        {{2.5f}, {{0, 2.5f}}, 2.5f},
    };
    for (const Case& cs : cases) {
        std::vector<Row> rows;
        for (float w : cs.weights)
            rows.push_back({&a, w});
        AIController& ctl = build(rows);
        live(*trafego);
        tick();
        ASSERT_EQ(ctl.vehiclesToInstantiate.size(), cs.intervals.size());
        for (std::size_t i = 0; i < cs.intervals.size(); ++i) {
            EXPECT_EQ(ctl.vehiclesToInstantiate[i].minChance, cs.intervals[i].first) << i;
            EXPECT_EQ(ctl.vehiclesToInstantiate[i].chanceInstantiate, cs.intervals[i].second) << i;
        }
        EXPECT_EQ(ctl.maxRandon, cs.max_randon);
        tear_down();
    }

    // An empty table has no last row: the start fails there and no car is ever made.
    build({});
    live(*trafego);
    // The longest first wait is 9 s and the attempt follows 2 s later, so 15 s leave time for one.
    advance(15.0f);
    EXPECT_TRUE(logged("AIController.start failed: index -1 is outside an array of 0 (Trafego)"));
    EXPECT_EQ(cars(), Names{});
}

TEST_F(SpawnerTest, AnAttemptCopiesEveryRowWhoseOpenIntervalHoldsTheDraw)
{
    struct Case {
        const char* name;
        std::vector<float> weights;
    };
    // In the last case a draw of 3 lies in (0, 5) and also in (2, 6), so one attempt makes a
    // CarroA and a CarroC. The interval (5, 2) and, with a weight of 0, (5, 5) hold no number at
    // all.
    const Case cases[] = {
        {"weights 5, 3, 2", {5, 3, 2}},
        {"a weight of 0 is never drawn", {5, 0, 5}},
        {"overlapping intervals from a negative weight", {5, -3, 4}},
    };
    const Template* templates[] = {&a, &b, &c};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        std::map<std::string, int> made;
        for (std::uint64_t seed = 0; seed < 16; ++seed) {
            std::vector<Row> rows;
            float sum = 0.0f;
            for (std::size_t i = 0; i < cs.weights.size(); ++i) {
                rows.push_back({templates[i], cs.weights[i]});
                sum += cs.weights[i];
            }
            build(rows);
            const Draws d = draws(seed, sum);
            // The rows the draw falls into, both ends excluded.
            Names expected;
            float lo = 0.0f;
            for (std::size_t i = 0; i < cs.weights.size(); ++i) {
                const float hi = lo + cs.weights[i];
                if (lo < d.r && d.r < hi)
                    expected.push_back(templates[i]->name);
                lo = hi;
            }
            first_attempt(d);
            EXPECT_EQ(cars(), expected) << "seed " << seed << ", draw " << d.r << (log_lines().empty() ? "" : log_lines().back());
            for (const std::string& n : cars())
                ++made[n];
            tear_down();
        }
        if (cs.weights[1] == 0.0f) {
            EXPECT_EQ(made.count("CarroB"), 0u);
        } else {
            // With the negative weight CarroB cannot be made, so there CarroC alone has to fill
            // this count.
            EXPECT_GT(made["CarroB"] + made["CarroC"], 0);
        }
    }
}

TEST_F(SpawnerTest, ANewCarStandsOnTheSpawnPointAtTheTopLevelAndKnowsItsWay)
{
    build({{&a, 1.0f}});
    const Draws d = draws(4, 1.0f);
    first_attempt(d);
    ASSERT_EQ(cars(), Names{"CarroA"});
    GameObject& car = *world.find_with_tag("AI");
    EXPECT_EQ(car.parent(), nullptr);
    EXPECT_LT(angle_between(car.transform.rotation(), euler(0.0f, 90.0f, 0.0f)), 0.01f);
    EXPECT_LT(distance(car.transform.position(), {0.0f, 0.75f, 0.0f}), 1.0f) << "driven off only a little";
    auto& v = *car.get_component<AIVehicle>();
    EXPECT_EQ(v.distanceToDestroy, 100);
    EXPECT_EQ(v.LookAt.get(), &w0);
    EXPECT_EQ(v.player.get(), &player);
    EXPECT_EQ(v.nextVelocity, 40) << "started";
}

TEST_F(SpawnerTest, DrawsOnTheEndsOfAnIntervalCreateNothing)
{
    // The draw r is known from the seed; after the start the rows are set so that r
    // is the first row's lower end, the boundary between two rows, or the last row's
    // upper end.
    const float offsets[3][4] = {{0, 1, 2, 3}, {-1, 0, 1, 2}, {-3, -2, -1, 0}};
    // Here ends holds four limits relative to r, and row i runs from ends[i] to ends[i + 1]. With
    // -1, 0, 1, 2 the first row ends at r and the second begins there, and neither contains it.
    for (const auto& ends : offsets) {
        SCOPED_TRACE(ends[0]);
        AIController& ctl = build({{&a, 5.0f}, {&b, 3.0f}, {&c, 2.0f}});
        const Draws d = draws(9, 10.0f);
        live(*trafego);
        tick();
        // The rows change only after the start, which would compute them again from the weights.
        // The bound of the draw stays at 10, so r is still the number drawn.
        for (int i = 0; i < 3; ++i) {
            ctl.vehiclesToInstantiate[i].minChance = d.r + ends[i];
            ctl.vehiclesToInstantiate[i].chanceInstantiate = d.r + ends[i + 1];
        }
        advance(static_cast<float>(d.wait) + 2.1f);
        EXPECT_EQ(cars(), Names{});
        tear_down();
    }
}

TEST_F(SpawnerTest, APointSpawnsOnlyWhenFreeAllowedAndThePlayerStrictlyWithinRange)
{
    struct Case {
        const char* name;
        float player_distance;
        bool can_instantiate;
        bool something_inside;
        bool car;
    };
    const Case cases[] = {
        {"free, player at 50 m", 50.0f, true, false, true},
        {"player at exactly minDistanceToInstantiate", 10.0f, true, false, false},
        {"player just beyond it", 10.01f, true, false, true},
        {"player at exactly distanceToDestroy + 50", 150.0f, true, false, false},
        {"player just inside it", 149.9f, true, false, true},
        {"the cap closed", 50.0f, false, false, false},
        {"a body inside the volume", 50.0f, true, true, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        build({{&a, 1.0f}}, cs.can_instantiate);
        // A count would find 0 cars and set canInstantiate to true, which would undo the case with
        // the closed cap.
        controller->timeToCheck = 1000; // no count in this test
        player.transform.set_position({0.0f, 0.75f, cs.player_distance});
        GameObject* box = nullptr;
        if (cs.something_inside) {
            box = &make("Caixa");
            box->transform.set_position({0.0f, 0.75f, 0.0f});
            box->add_component<BoxCollider>();
            box->add_component<Rigidbody>().is_kinematic = true;
            live(*box);
        }
        const Draws d = draws(2, 1.0f);
        first_attempt(d);
        EXPECT_EQ(cars().size(), cs.car ? 1u : 0u);
        if (box) {
            EXPECT_EQ(spawn->currentColliders, 1);
            box->transform.set_position({0.0f, 0.75f, 30.0f});
            tick();
            EXPECT_EQ(spawn->currentColliders, 0);
            // The clock is just past one attempt, so 2 s contain exactly one more.
            advance(2.0f);
            EXPECT_EQ(cars().size(), 1u) << "the next attempt once it has left";
            world.destroy(*box);
        }
        tear_down();
    }

    // More exits than entries leave the count at 0.
    build({{&a, 1.0f}});
    live(*trafego);
    auto& volume = *spawn->game_object().get_component<BoxCollider>();
    spawn->on_trigger_enter(volume);
    spawn->on_trigger_exit(volume);
    // The count goes 1, 0, 0. At -1 a body entering later would bring it to 0, and the point would
    // look free with something inside.
    spawn->on_trigger_exit(volume);
    EXPECT_EQ(spawn->currentColliders, 0);
}

TEST_F(SpawnerTest, TheCarJustMadeHoldsBackTheNextUntilItHasDrivenOut)
{
    build({{&a, 1.0f}});
    controller->timeToCheck = 1000;
    const Draws d = draws(6, 1.0f);
    first_attempt(d);
    ASSERT_EQ(cars().size(), 1u);
    EXPECT_EQ(spawn->currentColliders, 1) << "the new car is inside the volume";
    GameObject& first = *world.find_with_tag("AI");
    // Both values are needed: nextVelocity holds the target of the coming frame, and maxVelocity
    // is what the sensor sets for the frames after it.
    first.get_component<AIVehicle>()->maxVelocity = 0; // it stays where it is
    first.get_component<AIVehicle>()->nextVelocity = 0;
    advance(6.0f);
    EXPECT_EQ(cars().size(), 1u);
    // Outside the volume, so the count falls to 0, yet only 80 m from the player at z = 50. The
    // car's own limit is 100, so it is not removed and there are two cars at the end.
    first.transform.set_position({0.0f, 0.75f, -30.0f});
    advance(2.0f);
    EXPECT_EQ(cars().size(), 2u);
}

TEST_F(SpawnerTest, TheCountOpensAndClosesSpawningEveryTimeToCheckSeconds)
{
    // Until the first count, 3 s after the start, the scene value holds.
    build({{&a, 1.0f}}, false);
    spawn->game_object().transform.set_position({0.0f, 0.75f, 0.0f});
    random::seed(0); // first wait 1 s: attempts at 3 s (before the count ran) and 5 s
    live(*trafego);
    advance(2.9f);
    EXPECT_FALSE(controller->canInstantiate);
    advance(0.15f);
    EXPECT_TRUE(controller->canInstantiate) << "0 cars of 10";
    tear_down();

    // The cap is soft: three spawn points all make a car before the next count finds
    // them over the cap of 2. Broken-down cars and any active "AI" object count;
    // inactive ones do not.
    build({{&a, 1.0f}});
    controller->maxVehicles = 2;
    spawn_point("Spawn2", {0.0f, 0.75f, 20.0f});
    spawn_point("Spawn3", {0.0f, 0.75f, -20.0f});
    live(*trafego);
    // Waits of up to 9 s plus 2 s put the first attempt of each point at 11 s or before.
    advance(12.0f);
    EXPECT_EQ(cars().size(), 3u);
    advance(3.0f);
    EXPECT_FALSE(controller->canInstantiate);
    for (GameObject* car : world.find_all_with_tag("AI"))
        world.destroy(*car);
    // Bare objects with a tag are enough, as the count goes by the tag and not by AIVehicle. Of
    // the three, the inactive one is left out, so the count is 2, which already reaches the cap.
    GameObject& parked = make("Parado");
    parked.tag = "AI";
    parked.set_active(false);
    live(parked);
    GameObject& other = make("Outro");
    other.tag = "AI";
    live(other);
    GameObject& broken = make("Quebrado");
    broken.tag = "AI";
    live(broken);
    advance(3.0f);
    EXPECT_FALSE(controller->canInstantiate) << "two active AI objects, cap 2";
    world.destroy(other);
    advance(3.0f);
    EXPECT_TRUE(controller->canInstantiate);
}

TEST_F(SpawnerTest, ASpawnPointSwitchedOnAgainStartsOverAndKeepsItsCount)
{
    // A seed whose second first-wait ends after the first one would have: the old
    // schedule would have made a car before the new one does.
    std::uint64_t seed = 0;
    int w1 = 0, w2 = 0;
    for (;; ++seed) {
        random::seed(seed);
        w1 = random::range_int(0, 10);
        w2 = random::range_int(0, 10);
        // The point is switched on again after 1 s, so the old attempt would come at w1 + 2 and
        // the new one comes at 1 + w2 + 2. With 3 and 5 that is 5 s against 8 s, which leaves room
        // to see that nothing happens at 5.
        if (w1 + 2 < 1 + w2 + 2)
            break;
    }
    build({{&a, 1.0f}});
    controller->timeToCheck = 1000;
    random::seed(seed);
    live(*trafego);
    advance(0.5f);
    spawn->game_object().set_active(false);
    advance(0.5f);
    spawn->game_object().set_active(true);
    const double back = world.time().since_start;
    // 1 s has passed already, so this stops 0.1 s after the time of the old attempt.
    advance(static_cast<float>(w1) + 2.0f + 0.1f - 1.0f);
    EXPECT_EQ(cars().size(), 0u) << "the old schedule ended";
    while (world.time().since_start < back + w2 + 2.0 - 0.05)
        tick();
    EXPECT_EQ(cars().size(), 0u);
    advance(0.1f);
    EXPECT_EQ(cars().size(), 1u) << "first wait " << w2 << " s, then 2 s";

    spawn->currentColliders = 3;
    spawn->game_object().set_active(false);
    spawn->game_object().set_active(true);
    EXPECT_EQ(spawn->currentColliders, 3);
}

TEST_F(SpawnerTest, ThePlayerComesFromTheSceneElseFromTheTag)
{
    GameObject& chosen = make("Escolhido");
    live(chosen);
    build({{&a, 1.0f}});
    controller->player.reset(&chosen);
    live(*trafego);
    tick();
    EXPECT_EQ(controller->player.get(), &chosen);
    EXPECT_EQ(spawn->player.get(), &chosen);
    EXPECT_EQ(spawn->controller.get(), controller);
    tear_down();

    build({{&a, 1.0f}});
    live(*trafego);
    EXPECT_EQ(controller->player.get(), &player) << "found when the controller wakes";
    tick();
    EXPECT_EQ(spawn->player.get(), &player);
}

TEST_F(SpawnerTest, BrokenContentEndsTheSpawnPointsRoutine)
{
    struct Case {
        const char* name;
        std::vector<Row> rows;
        bool no_player;
        bool orphan;
        const char* line;
        std::size_t copies;
    };
    // The last field counts the objects named Caixote left in the world. The bare template is
    // copied before the missing AIVehicle is noticed, so one stays behind, though cars() does not
    // list it.
    const Case cases[] = {
        {"a row without a template", {{nullptr, 1.0f}}, false, false,
         "AIInstantiate.InstantiateVehicle failed: missing template reference (Trafego/Spawn)", 0},
        {"a template without an AIVehicle", {{&bare, 1.0f}}, false, false,
         "AIInstantiate.InstantiateVehicle failed: missing AIVehicle reference (Trafego/Spawn)", 1},
        {"no player", {{&a, 1.0f}}, true, false,
         "AIInstantiate.InstantiateVehicle failed: missing GameObject reference (Trafego/Spawn)", 0},
        {"no controller above", {{&a, 1.0f}}, false, true,
         "AIInstantiate.start failed: missing AIController reference (Spawn)", 0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        log::clear_captured();
        player.tag = cs.no_player ? "Untagged" : "Player";
        build(cs.rows);
        // Away from the controller's object the point finds no controller above it. It is then
        // also out of reach of live(*trafego) and tear_down(), so it is brought to life and
        // destroyed separately.
        if (cs.orphan)
            spawn->game_object().set_parent(nullptr);
        const Draws d = draws(3, 1.0f);
        live(*trafego);
        if (cs.orphan)
            live(spawn->game_object());
        // The first attempt is at d.wait + 2, and four more would follow by d.wait + 10. A routine
        // that went on after a failed attempt would log the line five times.
        advance(static_cast<float>(d.wait) + 10.1f);
        EXPECT_EQ(count_logged(cs.line), 1u) << "once: the routine ends";
        std::size_t copies = 0;
        world.for_each_object([&](GameObject& o) { copies += o.name == "Caixote"; });
        EXPECT_EQ(copies, cs.copies);
        EXPECT_EQ(cars().size(), 0u);
        if (cs.orphan)
            world.destroy(spawn->game_object());
        // tear_down() finds cars by their tag, so the leftover copies are removed here by name;
        // otherwise the next case would count them.
        world.for_each_object([&](GameObject& o) {
            if (o.name == "Caixote")
                world.destroy(o);
        });
        tear_down();
    }
}

// A zone 20 m wide around the origin, with two objects that start switched off, so that either one
// found active was switched on by the zone.
class ZoneTest : public TrafficTest {
protected:
    GameObject& zone = make("Bairro");
    AIOtimization& zona = zone.add_component<AIOtimization>();
    GameObject& a = make("PontoA");
    GameObject& b = make("PontoB");

    ZoneTest()
    {
        zone.layer = physics::ignore_raycast_layer;
        auto& volume = zone.add_component<BoxCollider>();
        volume.set_size(Vec3(20.0f));
        volume.set_trigger(true);
        zona.objects = {Ref<GameObject>(&a), Ref<GameObject>(&b)};
        a.set_active(false);
        b.set_active(false);
        for (GameObject* o : {&zone, &a, &b})
            live(*o);
    }
    // The tag sits on the object that carries the collider, which is the one the zone looks at.
    // The kinematic body stays where it is put, and a test moves it through the transform.
    Collider& collider_on(const std::string& name, const std::string& tag, Vec3 at)
    {
        GameObject& o = make(name);
        o.tag = tag;
        o.transform.set_position(at);
        auto& c = o.add_component<BoxCollider>();
        o.add_component<Rigidbody>().is_kinematic = true;
        live(o);
        return c;
    }
};

TEST_F(ZoneTest, TheZonesObjectsAreActiveWhileAPlayerColliderIsInside)
{
    Collider& car = collider_on("Carro", "Player", {0.0f, 0.0f, 40.0f});
    tick();
    car.transform().set_position(Vec3(0.0f));
    tick();
    EXPECT_TRUE(a.active_self());
    EXPECT_TRUE(b.active_self());
    car.transform().set_position({0.0f, 0.0f, 40.0f});
    tick();
    EXPECT_FALSE(a.active_self());
    EXPECT_FALSE(b.active_self());

    // Others change nothing, nor does a collider on an untagged child of a "Player" body.
    Collider& ai = collider_on("Trafego", "AI", Vec3(0.0f));
    GameObject& body = make("Corpo");
    body.tag = "Player";
    body.add_component<Rigidbody>().is_kinematic = true;
    make("Casco", &body).add_component<BoxCollider>();
    live(body);
    tick();
    EXPECT_FALSE(a.active_self());
    zona.on_trigger_exit(ai);
    EXPECT_FALSE(a.active_self());

    // No count: any exit of a "Player" collider switches them off.
    Collider& second = collider_on("Outro", "Player", {5.0f, 0.0f, 0.0f});
    car.transform().set_position(Vec3(0.0f));
    tick();
    // The volume reaches 10 m from the centre, so car at 0 is still inside when second, at 5,
    // reports its exit. The objects go off all the same.
    zona.on_trigger_exit(second);
    EXPECT_FALSE(a.active_self());
    EXPECT_FALSE(b.active_self());

    // A missing entry stops the switching there.
    zona.objects = {Ref<GameObject>(&a), Ref<GameObject>(), Ref<GameObject>(&b)};
    EXPECT_FALSE(World::guarded(zona, "on_trigger_enter", [&] { zona.on_trigger_enter(car); }));
    EXPECT_TRUE(a.active_self());
    EXPECT_FALSE(b.active_self());
}

// SpawnExtra and RandomMat both do their work in their start, so a test seeds the generator, calls
// live() and runs one tick.
class ExtrasTest : public TrafficTest {};

TEST_F(ExtrasTest, SpawnExtraSwitchesOnOneChildAtRandomAndTouchesNoOther)
{
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        random::seed(seed);
        const int expected = random::range_int(0, 3);
        random::seed(seed);
        GameObject& car = make("Carro");
        GameObject* children[3] = {&make("Bagageiro", &car), &make("Aerofolio", &car), &make("Antena", &car)};
        children[0]->set_active(false);
        children[2]->set_active(false); // the middle one starts active and stays so
        car.add_component<SpawnExtra>();
        live(car);
        tick();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(children[i]->active_self(), i == expected || i == 1) << "seed " << seed << ", child " << i;
        world.destroy(car);
        tick();
    }
    GameObject& empty = make("Vazio");
    empty.add_component<SpawnExtra>();
    live(empty);
    tick();
    EXPECT_TRUE(logged("SpawnExtra.start failed: child 0 of an object with 0 children (Vazio)"));
}

TEST_F(ExtrasTest, RandomMatPaintsItsOwnCopyOfOneMaterial)
{
    auto shared = [](Vec4 colour) {
        auto m = std::make_shared<Material>();
        m->color = colour;
        return m;
    };
    const Vec4 grey{0.5f, 0.5f, 0.5f, 1.0f}, glass{0.1f, 0.1f, 0.2f, 0.5f};
    auto body = shared(grey), windows = shared(glass), tyres = shared(Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    auto renderer_on = [&](GameObject& o) -> MeshRenderer& {
        auto& r = o.add_component<MeshRenderer>();
        // The body's material is in slot 1, which is why IndexPrincipal is 1 below. The renderers
        // share these pointers, so a change to the material itself would show on the other object
        // too.
        r.materials = {MaterialSlot{windows, nullptr}, MaterialSlot{body, nullptr}, MaterialSlot{tyres, nullptr}};
        return r;
    };
    GameObject& other = make("Outro");
    MeshRenderer& other_renderer = renderer_on(other);
    live(other);

    random::seed(11);
    // Declarators are initialised from left to right, so the numbers are drawn in the order red,
    // green, blue.
    const float red = random::range_float(0, 1), green = random::range_float(0, 1), blue = random::range_float(0, 1);
    random::seed(11);
    GameObject& car = make("Carro");
    MeshRenderer& r = renderer_on(car);
    car.add_component<RandomMat>().IndexPrincipal = 1;
    live(car);
    tick();
    ASSERT_TRUE(r.materials[1].instance);
    EXPECT_EQ(r.materials[1].instance->color, Vec4(red, green, blue, 1.0f));
    EXPECT_EQ(r.materials[0].in_use()->color, glass) << "the other materials keep their colours";
    EXPECT_EQ(r.materials[2].in_use()->color, tyres->color);
    EXPECT_EQ(body->color, grey) << "the shared material is untouched";
    EXPECT_EQ(other_renderer.materials[1].in_use()->color, grey);

    for (int index : {3, -1}) {
        SCOPED_TRACE(index);
        GameObject& wrong = make("Errado");
        MeshRenderer& wr = renderer_on(wrong);
        wrong.add_component<RandomMat>().IndexPrincipal = index;
        live(wrong);
        tick();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(wr.materials[i].in_use()->color, other_renderer.materials[i].in_use()->color);
        EXPECT_TRUE(logged("RandomMat.start failed: index " + std::to_string(index) + " is outside an array of 3 (Errado)"));
        world.destroy(wrong);
        tick();
    }
}

}
