/*
 * Gives the body one velocity after another, runs one world frame for each and compares the text
 * left in the label, which should be the length of the velocity times 3.6, rounded to a whole
 * number.
 */
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/velocimetro.h"
#include "tests/support/world_fixture.h"

namespace av::test {
namespace {

TEST(Velocimetro, ShowsTheSpeedInWholeKilometresPerHourEveryFrame)
{
    World world;
    GameObject& car = world.create_object("Carro");
    Rigidbody& body = car.add_component<Rigidbody>(); // no physics world: keeps the velocity it is given
    GameObject& hud = world.create_object("Velocimetro");
    Text& label = hud.add_component<Text>();
    Velocimetro& speedometer = hud.add_component<Velocimetro>();
    speedometer.body.reset(&body);
    speedometer.label.reset(&label);
    world.bring_to_life(car);
    world.bring_to_life(hud);

    struct Case {
        Vec3 velocity;
        const char* text;
    };
    // Rounding is to the nearest: 0.15 m/s is 0.54 km/h and shows 1, 0.1 m/s is 0.36 and shows 0.
    for (const Case c : {Case{{0, 0, 0}, "0 km/h"}, Case{{0, 0, 20}, "72 km/h"}, Case{{0, 0, -20}, "72 km/h"},
                         Case{{12, 0, 16}, "72 km/h"}, Case{{0.1f, 0, 0}, "0 km/h"}, Case{{0.15f, 0, 0}, "1 km/h"},
                         Case{{0, 0, 33.34f}, "120 km/h"}}) {
        body.set_velocity(c.velocity);
        // Without this a frame that writes nothing could pass on the previous text.
        label.text = "?";
        world.frame(1.0f / 60.0f);
        EXPECT_EQ(label.text, c.text) << c.velocity.x << " " << c.velocity.z;
    }
}

}
}
