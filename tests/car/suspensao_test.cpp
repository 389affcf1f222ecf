/*
 * Checks two components that copy a slider's value to the suspension distance of wheels. SuspAr
 * takes the first wheel's distance as a base at its start, then in each update reads the slider
 * into ALTURA, gives the slider its min and max, and sets every wheel to base plus ALTURA.
 * TesteSuspUI has no base or range and writes the value as it is to the two front wheels. The
 * order of the steps inside an update shows in the results, and several tests depend on it.
 */
#include "car/susp_ar.h"
#include "car/teste_susp_ui.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

// A car with four wheels and a slider on a separate HUD object. The HUD goes live at once, the car
// only in start(), so a test can still change wheels, range and slider before the component's
// first frame.
class SuspArTest : public WorldTest {
protected:
    GameObject& carro = make("Carro");
    GameObject& hud = make("HUD");
    Slider& slider = hud.add_component<Slider>();
    SuspAr& susp = carro.add_component<SuspAr>();
    std::vector<WheelCollider*> wheels;

    SuspArTest()
    {
        for (const char* name : {"RodaFL", "RodaFR", "RodaRL", "RodaRR"}) {
            WheelCollider& w = make(name, &carro).add_component<WheelCollider>();
            wheels.push_back(&w);
            susp.rodas.emplace_back(&w);
        }
        susp.Alltura.reset(&slider);
        live(hud);
    }
    void start(float first_wheel, float lo, float hi)
    {
        wheels[0]->suspension_distance = first_wheel;
        wheels[1]->suspension_distance = 4.0f; // the others' own distances do not count
        susp.min = lo;
        susp.max = hi;
        live(carro);
        // One tick runs both the start and the first update.
        tick();
    }
    void expect_all(float distance)
    {
        for (WheelCollider* w : wheels)
            EXPECT_FLOAT_EQ(w->suspension_distance, distance) << w->game_object().name;
    }
    // A move of the slider, seen from the next frame on.
    void slide(float value)
    {
        slider.set_value(value);
        tick();
    }
};

TEST_F(SuspArTest, TheSliderRaisesEveryWheelFromTheFirstWheelsDistance)
{
    struct Case {
        float first_wheel, lo, hi, slider, distance;
    };
    // The sum is held between 0 and 10: 9.9 + 0.3 gives 10 and 0.05 - 0.1 gives 0. A slider value
    // of 7 is first cut to the range's end, so the wheels get 0.2 + 0.3 = 0.5.
    const Case cases[] = {
        {0.2f, -0.1f, 0.3f, -0.1f, 0.1f}, {0.2f, -0.1f, 0.3f, 0.3f, 0.5f},  {0.2f, -0.1f, 0.3f, 0.0f, 0.2f},
        {9.9f, -0.1f, 0.3f, 0.3f, 10.0f}, {0.05f, -0.1f, 0.3f, -0.1f, 0.0f}, {0.2f, -0.1f, 0.3f, 7.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first_wheel << " + " << c.slider);
        GameObject& car = make("Outro");
        Slider& s = car.add_component<Slider>();
        SuspAr& air = car.add_component<SuspAr>();
        air.Alltura.reset(&s);
        air.min = c.lo;
        air.max = c.hi;
        std::vector<WheelCollider*> own;
        for (float initial : {c.first_wheel, 4.0f}) {
            own.push_back(&make("Roda", &car).add_component<WheelCollider>());
            own.back()->suspension_distance = initial;
            air.rodas.emplace_back(own.back());
        }
        live(car);
        // The start sets the slider to 0 and the update gives it its range, so the case's value
        // can only be set after this tick.
        tick();
        s.set_value(c.slider);
        tick();
        EXPECT_FLOAT_EQ(air.ALTURA, clamp(c.slider, c.lo, c.hi));
        for (WheelCollider* w : own)
            EXPECT_FLOAT_EQ(w->suspension_distance, c.distance);
        // Removes the car, so that it does not keep running during the later cases.
        world.destroy(car);
    }
}

TEST_F(SuspArTest, TheStartTakesTheFirstWheelAndCentresTheSlider)
{
    slider.set_value(0.7f);
    start(0.35f, -1.0f, 1.0f);
    EXPECT_EQ(susp.alturaInicial, 0.35f);
    EXPECT_EQ(slider.value(), 0.0f);
    expect_all(0.35f);
    wheels[2]->suspension_distance = 1.0f; // changed by anything else: overwritten next frame
    tick();
    expect_all(0.35f);
}

// The start sets the slider to 0 and the first update reads that 0, leaving the wheels at 1.0.
// Only then does the range of 0.25 to 0.5 push the slider up to 0.25, which the second update
// reads: 1.0 + 0.25 = 1.25.
TEST_F(SuspArTest, AValueThatTheNewRangeMovesCountsOneFrameLater)
{
    start(1.0f, 0.25f, 0.5f);
    EXPECT_EQ(slider.value(), 0.25f) << "moved by the range";
    EXPECT_EQ(susp.ALTURA, 0.0f) << "read before the range was set";
    expect_all(1.0f);
    tick();
    expect_all(1.25f);
}

TEST_F(SuspArTest, ARangeLeftAtZeroHoldsTheWheelsAtTheirStart)
{
    start(0.3f, 0.0f, 0.0f);
    // With both ends at 0 the slider cuts 0.8 down to 0, so the wheels stay at their base of 0.3.
    slide(0.8f);
    EXPECT_EQ(slider.value(), 0.0f);
    expect_all(0.3f);
    EXPECT_EQ(slider.min_value(), 0.0f);
    EXPECT_EQ(slider.max_value(), 0.0f);
}

TEST_F(SuspArTest, WithoutWheelsOrSliderTheStepsStop)
{
    // The start reads the first wheel before it touches the slider. With an empty list it stops
    // there, so alturaInicial stays 0 and the slider keeps its 0.7.
    susp.rodas.clear();
    slider.set_value(0.7f);
    start(0.3f, -1.0f, 1.0f);
    EXPECT_TRUE(logged("SuspAr.start failed: index 0 is outside an array of 0 (Carro)"));
    EXPECT_EQ(susp.alturaInicial, 0.0f);
    EXPECT_EQ(slider.value(), 0.7f) << "not set by the start";
    EXPECT_EQ(susp.ALTURA, 0.7f) << "the frames still copy the value";
    EXPECT_EQ(slider.min_value(), -1.0f);

    susp.rodas.emplace_back(wheels[0]);
    susp.Alltura.reset();
    // A value the update would not produce: with a base of 0 and ALTURA at 0.7 the wheel would get
    // 0.7. Keeping 2.0 shows that the missing slider stops the update before the wheels.
    wheels[0]->suspension_distance = 2.0f;
    tick();
    EXPECT_TRUE(logged("SuspAr.update failed: missing Slider reference (Carro)"));
    EXPECT_EQ(wheels[0]->suspension_distance, 2.0f);
}

class TesteSuspUITest : public WorldTest {
protected:
    GameObject& carro = make("Carro");
    WheelCollider& fl = make("FL", &carro).add_component<WheelCollider>();
    WheelCollider& fr = make("FR", &carro).add_component<WheelCollider>();
    Slider& slider = carro.add_component<Slider>();
    TesteSuspUI& bench = carro.add_component<TesteSuspUI>();

    TesteSuspUITest()
    {
        bench.sliderSusp.reset(&slider);
        bench.colliders.FL.reset(&fl);
        bench.colliders.FR.reset(&fr);
    }
};

TEST_F(TesteSuspUITest, TheSliderGoesStraightToTheFrontWheels)
{
    // Makes room for the 15 below, which the slider would otherwise cut to its own maximum.
    slider.set_max_value(20.0f);
    live(carro);
    tick();
    // The start sets the slider to 0.3, and the update in the same frame passes it to both wheels.
    EXPECT_EQ(slider.value(), 0.3f);
    EXPECT_EQ(fl.suspension_distance, 0.3f);
    EXPECT_EQ(fr.suspension_distance, 0.3f);
    slider.set_value(15.0f);
    tick();
    EXPECT_EQ(fl.suspension_distance, 15.0f) << "no clamping of its own";
    EXPECT_EQ(fr.suspension_distance, 15.0f);
}

TEST_F(TesteSuspUITest, ARangeWithout03StartsAtItsNearerEnd)
{
    slider.set_min_value(0.5f);
    slider.set_max_value(0.8f);
    live(carro);
    tick();
    // The start asks for 0.3, which the slider raises to its minimum of 0.5. The wheels get the
    // slider's value, not the 0.3 that was asked for.
    EXPECT_EQ(slider.value(), 0.5f);
    EXPECT_EQ(fr.suspension_distance, 0.5f);
}

TEST_F(TesteSuspUITest, WithoutTheLeftWheelTheRightIsNotSet)
{
    // The update writes the left wheel first and stops at the missing reference, so the right one
    // keeps its 0.9 instead of taking the slider's 0.3.
    bench.colliders.FL.reset();
    fr.suspension_distance = 0.9f;
    live(carro);
    tick();
    EXPECT_TRUE(logged("TesteSuspUI.update failed: missing WheelCollider reference (Carro)"));
    EXPECT_EQ(fr.suspension_distance, 0.9f);
}

}
