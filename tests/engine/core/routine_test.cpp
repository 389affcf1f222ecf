/*
 * Checks when routines and repeating calls run, and what ends them, by driving a world frame by
 * frame. A test component's coroutines append a line to `steps` at each stage, so the list shows
 * how far a routine has got after a given stretch of time. `routine_count` then tells whether the
 * world still holds it. Repeating calls are counted through a pointer into the test itself.
 */
#include "engine/core/routine.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class Timed : public Component {
    AV_COMPONENT(Timed)
public:
    std::vector<std::string> steps;
    int* repeats = nullptr; // outlives the component

    Routine Sequence(float seconds)
    {
        steps.push_back("first");
        co_await wait_seconds(seconds);
        steps.push_back("after wait");
        co_await next_frame();
        steps.push_back("next frame");
    }
    Routine Failing()
    {
        steps.push_back("before");
        co_await next_frame();
        fail("no lamp");
        steps.push_back("never");
    }
    // Has no end of its own, so a drop in the routine count must come from outside it.
    Routine Forever()
    {
        for (;;) {
            co_await wait_seconds(1.0f);
            steps.push_back("tick");
        }
    }
    // Does not check the pointer: `repeats` must be set before the first call falls due.
    void Count() { ++*repeats; }
};

class RoutineTest : public WorldTest {
protected:
    // Must stay declared before `timed`, whose initializer adds the component to this object.
    GameObject& object = make("car");
    Timed& timed = object.add_component<Timed>();
    RoutineTest() { live(object); }
};

TEST_F(RoutineTest, TheFirstStepRunsInsideTheStartAndWaitsFollowScaledTime)
{
    timed.start_routine("Sequence", timed.Sequence(0.5f));
    EXPECT_EQ(timed.steps, (std::vector<std::string>{"first"}));
    advance(0.45f);
    EXPECT_EQ(timed.steps.size(), 1u);
    world.time().scale = 0.0f;
    tick(60);
    EXPECT_EQ(timed.steps.size(), 1u) << "a paused clock holds the wait";
    world.time().scale = 1.0f;
    // The paused frames added nothing to the 0.45 s already waited. The 0.05 s left takes more
    // than two frames, and the third completes it.
    tick(2);
    EXPECT_EQ(timed.steps.size(), 1u);
    tick(1);
    EXPECT_EQ(timed.steps.back(), "after wait");
    tick(1);
    EXPECT_EQ(timed.steps.back(), "next frame");
    EXPECT_EQ(world.routine_count(), 0u);
}

TEST_F(RoutineTest, AWaitOfZeroEndsAtTheNextFrame)
{
    timed.start_routine("Sequence", timed.Sequence(0.0f));
    EXPECT_EQ(timed.steps.size(), 1u);
    tick();
    EXPECT_EQ(timed.steps.back(), "after wait");
}

TEST_F(RoutineTest, AFailingStepEndsTheRoutineAndIsLogged)
{
    timed.start_routine("Failing", timed.Failing());
    tick(3);
    EXPECT_EQ(timed.steps, (std::vector<std::string>{"before"}));
    // The logged name joins the component's class with the string given to `start_routine`; the
    // object's name follows in brackets.
    EXPECT_TRUE(logged("Timed.Failing failed: no lamp (car)"));
    EXPECT_EQ(world.routine_count(), 0u);
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheObjectEndsItsRoutines)
{
    timed.start_routine("Forever", timed.Forever());
    advance(2.0f);
    EXPECT_EQ(timed.steps.size(), 2u);
    object.set_active(false);
    EXPECT_EQ(world.routine_count(), 0u);
    object.set_active(true);
    advance(3.0f);
    EXPECT_EQ(timed.steps.size(), 2u) << "reactivation does not bring a routine back";
    timed.start_routine("Forever", timed.Forever());
    world.destroy(object);
    tick();
    EXPECT_EQ(world.routine_count(), 0u);
}

TEST_F(RoutineTest, ARoutineCannotStartOnAnInactiveObject)
{
    object.set_active(false);
    timed.start_routine("Forever", timed.Forever());
    EXPECT_EQ(world.routine_count(), 0u);
    EXPECT_TRUE(logged("Timed.Forever failed: the routine cannot start on an inactive object (car)"));
}

TEST_F(RoutineTest, RepeatingCallsRunAfterTheirDelayThenAtTheirIntervalUntilTheObjectGoes)
{
    // Lives in the test, not in the component, so the count can still be read after the object is
    // destroyed.
    int repeats = 0;
    timed.repeats = &repeats;
    timed.invoke_repeating("Count", &Timed::Count, 1.0f, 0.5f);
    advance(0.95f);
    EXPECT_EQ(repeats, 0);
    advance(0.05f);
    EXPECT_EQ(repeats, 1);
    // Calls fall at 1.0, 1.5 and 2.0 s, which makes three; the inactive second below adds those at
    // 2.5 and 3.0 s.
    advance(1.0f);
    EXPECT_EQ(repeats, 3);
    object.set_active(false);
    advance(1.0f);
    EXPECT_EQ(repeats, 5) << "an inactive object's repeating calls go on";
    world.time().scale = 0.0f;
    tick(100);
    EXPECT_EQ(repeats, 5);
    world.time().scale = 1.0f;
    world.destroy(object);
    advance(2.0f);
    EXPECT_EQ(repeats, 5);
}

}
