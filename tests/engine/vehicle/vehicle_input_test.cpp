#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_input.h"
#include "tests/support/world_fixture.h"

namespace av::test {
namespace {

class VehicleInputTest : public WorldTest {
protected:
    ~VehicleInputTest() override { set_held_query({}); }

    HoldButton& button(const char* name)
    {
        GameObject& o = make(name);
        o.add_component<Button>();
        HoldButton& b = o.add_component<HoldButton>();
        live(o);
        return b;
    }
};

TEST_F(VehicleInputTest, AButtonIsPressedWhileHeldByItsFieldOrByAPointer)
{
    HoldButton& pedal = button("Acelerador");
    const Button* pointed_at = nullptr;
    set_held_query([&](const Button& b) { return &b == pointed_at; });

    struct Case {
        bool held, pointer, active, pressed;
    };
    for (const Case c : {Case{false, false, true, false}, Case{true, false, true, true}, Case{false, true, true, true},
                         Case{true, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.held << c.pointer << c.active);
        pedal.held = c.held;
        pointed_at = c.pointer ? pedal.game_object().get_component<Button>() : nullptr;
        pedal.game_object().set_active(c.active);
        EXPECT_EQ(pedal.pressed(), c.pressed);
    }
    set_held_query({});
    pedal.game_object().set_active(true);
    pedal.held = false;
    pointed_at = pedal.game_object().get_component<Button>();
    EXPECT_FALSE(pedal.pressed());
}

// Buttons are keys (on or off); the fields of the controls without a button are
// analog.
TEST_F(VehicleInputTest, ButtonsThatAreSetAskAsKeysAndTheFieldsOfTheRestAsAnalogControls)
{
    GameObject& car = make("Carro");
    VehicleInput& input = car.add_component<VehicleInput>();
    live(car);
    input.throttle = 2.0f; // kept within its range
    input.brake = 0.5f;
    input.steer = -3.0f;
    DriverRequest r = input.request();
    EXPECT_EQ(r.analog.throttle, 1.0f);
    EXPECT_EQ(r.analog.brake, 0.5f);
    EXPECT_EQ(r.analog.steer, -1.0f);
    EXPECT_FALSE(r.analog.handbrake);
    EXPECT_EQ(r.keys.throttle + r.keys.brake + r.keys.steer, 0.0f);

    HoldButton& left = button("Esquerda");
    HoldButton& right = button("Direita");
    HoldButton& gas = button("Acelerador");
    HoldButton& hand = button("FreioDeMao");
    input.left_button.reset(&left);
    input.right_button.reset(&right);
    input.throttle_button.reset(&gas);
    input.handbrake_button.reset(&hand);
    struct Case {
        bool left, right, gas, hand;
        float steer, throttle;
    };
    for (const Case k : {Case{false, false, false, false, 0.0f, 0.0f}, Case{true, false, true, false, -1.0f, 1.0f},
                         Case{false, true, false, true, 1.0f, 0.0f}, Case{true, true, true, true, 0.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << k.left << k.right << k.gas << k.hand);
        left.held = k.left;
        right.held = k.right;
        gas.held = k.gas;
        hand.held = k.hand;
        r = input.request();
        EXPECT_EQ(r.keys.steer, k.steer);
        EXPECT_EQ(r.keys.throttle, k.throttle);
        EXPECT_EQ(r.keys.handbrake, k.hand);
        EXPECT_EQ(r.analog.steer, 0.0f); // the buttons steer, not the field
        EXPECT_EQ(r.analog.throttle, 0.0f);
        EXPECT_EQ(r.analog.brake, 0.5f); // no brake button: the field
    }
}

// Keys ease their controls in and out; a steering key let go, or the other one
// pressed, brings the steering back through the centre at the centring pace.
TEST(KeyRamps, TheKeysControlsEaseInAndOut)
{
    const KeyRamps ramps{0.4f, 0.2f, 0.25f};
    DriverControls held;
    held.steer = 1.0f;
    held.throttle = 1.0f;
    DriverControls c = ease_keys({}, held, ramps, 0.1f);
    EXPECT_FLOAT_EQ(c.steer, 0.25f);
    EXPECT_FLOAT_EQ(c.throttle, 0.4f);
    c = ease_keys(c, held, ramps, 1.0f);
    EXPECT_FLOAT_EQ(c.steer, 1.0f); // no further than what is held
    held.steer = -1.0f;
    held.throttle = 0.0f;
    c = ease_keys(c, held, ramps, 0.1f);
    EXPECT_FLOAT_EQ(c.steer, 0.5f);
    EXPECT_FLOAT_EQ(c.throttle, 0.6f);
    c = ease_keys(c, held, ramps, 0.15f);
    EXPECT_FLOAT_EQ(c.steer, -0.125f); // 0.1 s to the centre at its pace, 0.05 s out at the steering pace
    c = ease_keys(c, {}, {0.0f, 0.0f, 0.0f}, 0.02f);
    EXPECT_EQ(c.steer, 0.0f); // no ramps: at once
    EXPECT_EQ(c.throttle, 0.0f);
}

}
}
