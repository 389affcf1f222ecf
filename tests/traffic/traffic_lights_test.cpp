/*
 * Drives a group of traffic lights frame by frame and checks which lamps and stop boxes are on and
 * when canPay is set. The fixture builds the lamps and boxes, hands references to them to the
 * group, and reads them back as a short string such as "GRR". A test first calls lights(), then
 * start_group(), which brings the crossing to life and notes the time, and then at(), which runs
 * frames up to a moment counted from there. Other tests call UpdateState, Open or the fine zone's
 * trigger directly.
 */
#include "tests/traffic/traffic_fixture.h"
#include "traffic/multa.h"
#include "traffic/traffic_lights.h"

using namespace av;
using namespace av::test;

namespace {

// A crossing "Cruzamento" with `n` lights, each a green lamp, a red lamp and a stop
// box; frames of 0.1 s.
class TrafficLightsTest : public TrafficTest {
protected:
    GameObject& crossing = make("Cruzamento");
    TrafficLights& group = crossing.add_component<TrafficLights>();
    // These lists run parallel to group.trafficLights: index i is the same light in all of them. A
    // test that builds lights again must clear all four first, because lights() appends.
    std::vector<GameObject*> greens, reds;
    std::vector<BoxCollider*> boxes;

    // Replaces the physics step that the base fixture chose, so a phase of 10 s takes 100 frames.
    TrafficLightsTest() { frame_seconds = 0.1f; }

    void lights(int n, float time, int first = 0)
    {
        for (int i = 0; i < n; ++i) {
            const std::string k = std::to_string(i);
            greens.push_back(&make("Verde" + k));
            reds.push_back(&make("Vermelho" + k));
            GameObject& box = make("Caixa" + k);
            boxes.push_back(&box.add_component<BoxCollider>());
            boxes.back()->set_trigger(true);
            // Lamps and boxes come to life before the crossing does, since the group switches them
            // as soon as it starts.
            for (GameObject* o : {greens.back(), reds.back(), &box})
                live(*o);
            TrafficLight light;
            light.collider.reset(boxes.back());
            light.green.reset(greens.back());
            light.red.reset(reds.back());
            group.trafficLights.push_back(light);
        }
        group.time = time;
        group.currentTrafficGreen = first;
    }
    // Each light as "G" (green lamp on, red off, box off), "R" (the reverse) or "?".
    std::string shown() const
    {
        std::string s;
        for (std::size_t i = 0; i < greens.size(); ++i) {
            // A light counts as G or R only if both lamps and the box agree; a half-switched light
            // gives "?" and fails the comparison.
            const bool g = greens[i]->active_self(), r = reds[i]->active_self(), box = boxes[i]->enabled();
            s += g && !r && !box ? 'G' : !g && r && box ? 'R' : '?';
        }
        return s;
    }
    // Runs to the given time after the group came to life.
    double born = 0.0;
    // The group shows its first phase before any further frame runs, so at(0.0) can already check
    // it. If the crossing is inactive, the cycle begins only when the test activates it
    // afterwards.
    void start_group()
    {
        live(crossing);
        born = world.time().since_start;
    }
    // Times count from the start of the group, not from the last call, so they must rise; a moment
    // already past runs no frame. The small tolerance keeps rounding in the summed frame times
    // from adding one frame too many.
    void at(double seconds)
    {
        while (world.time().since_start < born + seconds - 1e-6)
            tick();
    }
};

TEST_F(TrafficLightsTest, ThreeLightsTakeTurnsBeingGreenForTenSeconds)
{
    lights(3, 10.0f);
    start_group();
    struct Sample {
        double t;
        const char* shown;
        bool can_pay;
    };
    // Every phase opens with 2 s in which canPay is false. For example, 32.0 is 2 s into the
    // fourth phase, where light 0 is green again and canPay has just turned true.
    const Sample samples[] = {
        {0.0, "GRR", false},  {1.9, "GRR", false}, {2.0, "GRR", true},   {9.9, "GRR", true},
        {10.0, "RGR", false}, {11.9, "RGR", false}, {12.0, "RGR", true}, {20.0, "RRG", false},
        {22.0, "RRG", true},  {30.0, "GRR", false}, {32.0, "GRR", true}, {40.0, "RGR", false},
    };
    for (const Sample& s : samples) {
        at(s.t);
        EXPECT_EQ(shown(), s.shown) << "at " << s.t << " s";
        EXPECT_EQ(group.canPay, s.can_pay) << "at " << s.t << " s";
    }
}

TEST_F(TrafficLightsTest, APhaseOfTwoSecondsOrLessLastsTwoSecondsAndOneFrame)
{
    for (float time : {2.0f, 1.0f, -3.0f}) {
        SCOPED_TRACE(time);
        group.trafficLights.clear();
        greens.clear();
        reds.clear();
        boxes.clear();
        lights(2, time);
        // Deactivating first means that start_group() only notes the time; the activation after it
        // then starts a new cycle at that same time, in the first round as in the later ones.
        crossing.set_active(false);
        start_group();
        crossing.set_active(true);
        std::string phases, paying;
        for (int frame = 1; frame <= 63; ++frame) {
            tick();
            phases += shown() == "GR" ? '0' : shown() == "RG" ? '1' : '?';
            paying += group.canPay ? '+' : '.';
        }
        // Frames 1 to 19 show light 0 with canPay false; frame 20 (2 s) pays; frame 21 hands on.
        const std::string wait(19, '.');
        // The first phase is shown from the activation on, before frame 1, so it fills 20 counted
        // frames. The next begins on frame 21 and lasts until frame 41, which makes 21, and frame
        // 63 is the first of the fourth phase.
        EXPECT_EQ(phases, std::string(20, '0') + std::string(21, '1') + std::string(21, '0') + "1");
        EXPECT_EQ(paying, wait + "+." + wait + "+." + wait + "+.");
        // Switching the crossing off does not clear these fields, so each round sets them back
        // itself.
        crossing.set_active(false);
        group.currentTrafficGreen = 0;
        group.canPay = false;
    }
}

TEST_F(TrafficLightsTest, OneLightStaysGreenWhileCanPayKeepsCycling)
{
    lights(1, 5.0f);
    start_group();
    for (double t : {0.0, 1.9, 2.0, 4.9, 5.0, 7.0, 10.0, 12.0}) {
        at(t);
        EXPECT_EQ(shown(), "G") << t;
        // With a phase of 5 s, 7.0 leaves 2.0 and pays, while 5.0 and 10.0 leave 0 and do not.
        EXPECT_EQ(group.canPay, std::fmod(t, 5.0) >= 2.0) << t;
        EXPECT_EQ(group.currentTrafficGreen, 0);
    }
}

TEST_F(TrafficLightsTest, AStartIndexOutsideTheLightsShowsAllRedUntilTheCycleReachesZero)
{
    struct Case {
        int first;
        std::vector<std::string> phases; // what each 10-second phase shows
    };
    // The index goes up by one and becomes 0 once it is past the last light. So 5 and 3 need one
    // all-red phase, while -2 passes through -1 and needs two.
    const Case cases[] = {
        {5, {"RRR", "GRR", "RGR"}},
        {3, {"RRR", "GRR"}},
        {-2, {"RRR", "RRR", "GRR", "RGR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        group.trafficLights.clear();
        greens.clear();
        reds.clear();
        boxes.clear();
        lights(3, 10.0f, c.first);
        crossing.set_active(false);
        start_group();
        crossing.set_active(true);
        for (std::size_t i = 0; i < c.phases.size(); ++i) {
            // Samples the middle of each phase, at 5, 15 and 25 s, well away from the switches.
            at(10.0 * static_cast<double>(i) + 5.0);
            EXPECT_EQ(shown(), c.phases[i]) << "phase " << i;
        }
        crossing.set_active(false);
    }
}

TEST_F(TrafficLightsTest, AMissingLampStopsTheSwitchAtThatLightAndEndsTheCycle)
{
    lights(3, 10.0f);
    // Light 2 shows green before the cycle starts; light 1 has no red lamp.
    greens[2]->set_active(true);
    // Light 2 starts out as G, the opposite of what the group would set, so an update reaching it
    // would show.
    reds[2]->set_active(false);
    boxes[2]->set_enabled(false);
    group.trafficLights[1].red.reset();
    greens[1]->set_active(true);
    boxes[1]->set_enabled(false);
    start_group();
    EXPECT_EQ(shown().substr(0, 1), "G");
    EXPECT_FALSE(greens[1]->active_self()) << "switched before the missing lamp";
    EXPECT_FALSE(boxes[1]->enabled()) << "the box comes after the missing lamp";
    EXPECT_EQ(shown().substr(2), "G") << "the lights after it are not updated";
    EXPECT_TRUE(logged("TrafficLights.ChargeStatus failed: missing GameObject reference (Cruzamento)"));
    // An unbroken cycle would be 5 s into its third phase here, with canPay true and index 2.
    at(25.0);
    EXPECT_FALSE(group.canPay) << "the cycle ended";
    EXPECT_EQ(group.currentTrafficGreen, 0);
}

TEST_F(TrafficLightsTest, UpdateStateAndOpenSwitchLampsAndBoxes)
{
    lights(3, 10.0f);
    // Everything on light 0 starts switched off, a state that neither red nor green leaves behind,
    // so any switching would be seen.
    for (GameObject* o : {greens[0], reds[0]})
        o->set_active(false);
    boxes[0]->set_enabled(false);
    group.trafficLights[0].UpdateState(static_cast<States>(7));
    EXPECT_FALSE(greens[0]->active_self());
    EXPECT_FALSE(reds[0]->active_self());
    EXPECT_FALSE(boxes[0]->enabled()) << "another value changes nothing";
    group.trafficLights[0].UpdateState(States::red);
    group.trafficLights[1].UpdateState(States::green);
    group.trafficLights[2].UpdateState(States::red);
    EXPECT_EQ(shown(), "RGR");
    group.Open(2);
    EXPECT_EQ(shown(), "RRG");
    // No light has index 7, so all turn red, just as with a start index outside the lights.
    group.Open(7);
    EXPECT_EQ(shown(), "RRR");
}

TEST_F(TrafficLightsTest, ARestartGivesTheStoredLightAFreshPhaseAndKeepsCanPay)
{
    lights(3, 10.0f);
    start_group();
    at(15.0);
    ASSERT_EQ(shown(), "RGR");
    ASSERT_TRUE(group.canPay);
    crossing.set_active(false);
    // The phase was 5 s old when it stopped at 15 s. Resuming it would switch at 45 s; a fresh one
    // from 40 s switches at 50 s, which the checks below tell apart.
    at(40.0);
    EXPECT_EQ(shown(), "RGR") << "stopped while inactive";
    crossing.set_active(true);
    at(41.0);
    EXPECT_EQ(shown(), "RGR");
    EXPECT_TRUE(group.canPay) << "kept through the restart";
    at(49.9);
    EXPECT_EQ(shown(), "RGR");
    at(50.0);
    EXPECT_EQ(shown(), "RRG");
    EXPECT_FALSE(group.canPay);
}

TEST_F(TrafficLightsTest, AFineZoneOnlyLooksUpItsGroup)
{
    lights(2, 10.0f);
    GameObject& zone = make("Multa", &crossing);
    Multa& multa = zone.add_component<Multa>();
    zone.add_component<BoxCollider>().set_trigger(true);
    GameObject& outside = make("Solta");
    Multa& lost = outside.add_component<Multa>();
    GameObject& player = make("Carro");
    player.tag = "Player";
    Collider& car = player.add_component<BoxCollider>();
    GameObject& other = make("Outro");
    Collider& stranger = other.add_component<BoxCollider>();
    for (GameObject* o : {&outside, &player, &other})
        live(*o);
    start_group();
    at(3.0);
    const std::string before = shown();
    // Drops what start-up logged, so the empty list expected below speaks only for the three
    // trigger calls.
    log::clear_captured();
    multa.on_trigger_enter(car);
    multa.on_trigger_enter(stranger);
    // This zone has no group above it, yet nothing is logged: a collider not tagged Player is
    // turned away before the lookup.
    lost.on_trigger_enter(stranger);
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(group.canPay);
    EXPECT_EQ(log_lines(), std::vector<std::string>{});
    // The player's car does reach the lookup, which fails here. guarded catches the failure, logs
    // it under the given name and returns false.
    EXPECT_FALSE(World::guarded(lost, "on_trigger_enter", [&] { lost.on_trigger_enter(car); }));
    EXPECT_TRUE(logged("Multa.on_trigger_enter failed: missing TrafficLights reference (Solta)"));
}

}
