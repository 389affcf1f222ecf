/*
 * Pins down the order in which components get their hooks, and when objects appear, vanish and can
 * be found. Most tests put Probes on objects, bring them to life, run frames and compare the
 * shared journal with the expected sequence. Waking and enabling happen as soon as an object goes
 * live or becomes active, while start waits for the next frame and comes just before the first
 * update. The remaining tests follow handles, lookups and the clock.
 */
#include "probe.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class LifecycleTest : public WorldTest {
protected:
    // The journal outlives a test, so lines left by an earlier one would upset the sizes and
    // indices checked here.
    LifecycleTest() { journal().clear(); }
    // Call it before the object goes live: the label is read when a hook runs, so a later one
    // would miss the awake line.
    Probe& probe(GameObject& o, const std::string& label)
    {
        auto& p = o.add_component<Probe>();
        p.label = label;
        return p;
    }
};

// Makes a copy of an object with a Probe while ticking, as a spawner would.
class Spawner : public Component {
    AV_COMPONENT(Spawner)
public:
    bool spawned = false;
    void update() override
    {
        if (spawned)
            return;
        // Set before the copy is made, so that later updates return early and the journal gets one
        // copy's lines only.
        spawned = true;
        GameObject& copy = world().create_object("copy");
        copy.add_component<Probe>().label = "copy";
        journal().push_back("before life");
        world().bring_to_life(copy);
        journal().push_back("after life");
    }
};

TEST_F(LifecycleTest, EveryWakeOfASceneRunsBeforeAnyStartAndEveryStartBeforeTheFirstTick)
{
    auto scene = world.make_scene("s");
    for (const char* name : {"a", "b", "c"}) {
        GameObject& o = world.create_object_in(*scene, name, nullptr);
        probe(o, name);
        probe(world.create_object_in(*scene, std::string(name) + "-child", &o), std::string(name) + "-child");
    }
    world.replace_scene(std::move(scene));
    // Three parents and three children carry one Probe each: 6 awake and 6 enable lines make 12,
    // and the tick below adds 6 starts and 6 updates for 24.
    EXPECT_EQ(journal().size(), 12u) << "six wakes and six enables, no start yet";
    tick();
    EXPECT_LT(last_index("awake"), first_index("start"));
    EXPECT_LT(last_index("start"), first_index("update"));
    EXPECT_EQ(journal().size(), 12u + 6u + 6u);
}

TEST_F(LifecycleTest, InactiveObjectsWakeOnlyWhenFirstActivated)
{
    GameObject& parent = make("parent");
    GameObject& child = make("child", &parent);
    probe(child, "child");
    parent.set_active(false);
    live(parent);
    tick(3);
    EXPECT_TRUE(journal().empty());
    parent.set_active(true);
    // The wake comes from set_active itself, before any tick; start is left to the tick that
    // follows.
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake child", "enable child"}));
    tick();
    EXPECT_EQ(journal().back(), "update child");
    parent.set_active(false);
    EXPECT_EQ(journal().back(), "disable child");
    parent.set_active(true);
    tick();
    // Going inactive and back repeats enable and disable, but awake and start stay at one each for
    // the component's life.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "awake child"), 1);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "start child"), 1);
}

TEST_F(LifecycleTest, RunTimeCopiesWakeAtOnceAndStartBeforeTheirFirstTick)
{
    GameObject& o = make("spawner");
    o.add_component<Spawner>();
    live(o);
    tick();
    // The copy's awake and enable run inside bring_to_life, between the spawner's two lines. It
    // gets no start or update in the frame that made it; those are entries 4 and 5, one tick
    // later.
    EXPECT_EQ(journal(), (std::vector<std::string>{"before life", "awake copy", "enable copy", "after life"}));
    tick();
    EXPECT_EQ(journal()[4], "start copy");
    EXPECT_EQ(journal()[5], "update copy");
}

TEST_F(LifecycleTest, ADisabledComponentIsNotTickedAndStartsWhenFirstEnabled)
{
    GameObject& o = make("o");
    Probe& p = probe(o, "p");
    p.set_enabled(false);
    live(o);
    tick(2);
    // Being disabled holds back enable, start and update, but not awake, which depends on the
    // object being active.
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake p"}));
    p.set_enabled(true);
    tick();
    EXPECT_EQ(journal(), (std::vector<std::string>{"awake p", "enable p", "start p", "update p"}));
}

TEST_F(LifecycleTest, DestroyWithADelayWaitsForScaledTimeAndHandlesReadMissingAfterwards)
{
    GameObject& o = make("o");
    probe(o, "o");
    live(o);
    Ref<GameObject> handle(o);
    Ref<Probe> component(o.get_component<Probe>());
    // Saved now because o no longer exists when the slot is compared below.
    const std::uint32_t handle_slot = o.id().slot;
    world.destroy(o, 0.5f);
    advance(0.45f);
    EXPECT_TRUE(handle);
    world.time().scale = 0.0f;
    tick(100);
    EXPECT_TRUE(handle) << "paused time does not bring the destroy closer";
    world.time().scale = 1.0f;
    // Scaled time now totals 0.45 + 0.1 = 0.55 s, past the 0.5 s delay; the 100 paused ticks added
    // nothing.
    advance(0.1f);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(component);
    EXPECT_THROW((void)handle->name, Failure);
    EXPECT_EQ(journal()[journal().size() - 2], "disable o");
    EXPECT_EQ(journal().back(), "destroy o");
    // The object's slot goes to the next object made: the old handles stay missing.
    GameObject& next = make("next");
    // Slots are reused, so a handle that went by the slot alone would now read as the new object.
    EXPECT_EQ(next.id().slot, handle_slot);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(component);
    EXPECT_TRUE(Ref<GameObject>(next));
}

TEST_F(LifecycleTest, DestroyNowTakesEffectAtTheEndOfTheFrameWithItsChildren)
{
    GameObject& o = make("o");
    GameObject& c = make("c", &o);
    probe(c, "c");
    live(o);
    Ref<GameObject> child(c);
    world.destroy(o);
    // Until the frame ends the child can still be reached, so code running in the same frame does
    // not lose it midway.
    EXPECT_TRUE(child);
    tick();
    EXPECT_FALSE(child);
    EXPECT_EQ(world.find("o"), nullptr);
}

TEST_F(LifecycleTest, ObjectsKeptAcrossLoadsSurviveASceneReplacement)
{
    GameObject& kept = make("kept");
    GameObject& gone = make("gone");
    live(kept);
    live(gone);
    world.keep_across_loads(kept);
    Ref<GameObject> k(kept), g(gone);
    world.replace_scene(world.make_scene("next"));
    EXPECT_TRUE(k);
    EXPECT_FALSE(g);
    EXPECT_EQ(world.find("kept"), &kept);
}

TEST_F(LifecycleTest, FindsByNameAndTagAmongActiveObjectsOnly)
{
    GameObject& a = make("car");
    a.tag = "AI";
    GameObject& b = make("car");
    b.tag = "AI";
    GameObject& hidden = make("hidden");
    hidden.tag = "AI";
    hidden.set_active(false);
    for (GameObject* o : {&a, &b, &hidden})
        live(*o);
    // Two active objects share the name and the tag; the single lookups give the first one made.
    EXPECT_EQ(world.find("car"), &a);
    EXPECT_EQ(world.find("hidden"), nullptr);
    EXPECT_EQ(world.find_with_tag("AI"), &a);
    EXPECT_EQ(world.find_all_with_tag("AI"), (std::vector<GameObject*>{&a, &b}));
}

TEST_F(LifecycleTest, TimeIsClampedScaledAndFixedTicksRunAtTheirRate)
{
    struct Counter : Component {
        AV_COMPONENT(Counter)
        int fixed = 0;
        void fixed_update() override { ++fixed; }
    };
    GameObject& o = make("o");
    auto& counter = o.add_component<Counter>();
    live(o);
    // This frame starts the component; its count is dropped so that exactly one second is measured
    // below.
    world.frame(1.0f / 60.0f); // starts
    counter.fixed = 0;
    for (int i = 0; i < 60; ++i)
        world.frame(1.0f / 60.0f);
    // Sixty frames of 1/60 s make one second, which holds 50 fixed ticks of 0.02 s.
    EXPECT_EQ(counter.fixed, 50);
    world.frame(5.0f);
    EXPECT_FLOAT_EQ(world.time().delta, world.time().maximum_delta);
    // The clamped long frame can run fixed ticks too, so the count is cleared before the paused
    // frame, which must run none.
    counter.fixed = 0;
    world.time().scale = 0.0f;
    world.frame(0.1f);
    EXPECT_EQ(world.time().delta, 0.0f);
    EXPECT_EQ(counter.fixed, 0);
}

}
