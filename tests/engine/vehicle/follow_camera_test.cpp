#include "engine/vehicle/follow_camera.h"
#include "tests/support/world_fixture.h"

#include <cmath>

namespace av::test {
namespace {

// A car moved by code, and a camera following it.
class FollowCameraTest : public WorldTest {
protected:
    FollowCameraTest()
    {
        car.transform.set_position({10, 0, -4});
        camera.target.reset(&car);
        live(car);
        live(camera_object);
    }
    GameObject& car = make("Carro");
    GameObject& camera_object = make("Camera");
    FollowCamera& camera = camera_object.add_component<FollowCamera>();

    Vec3 look_point() const { return car.transform.position() + world_up * camera.look_height; }
    // Where the camera is, in the car's own frame around the look point.
    Vec3 seen_from_car() const
    {
        const Vec3 d = camera_object.transform.position() - look_point();
        return {glm::dot(d, car.transform.right()), d.y, glm::dot(d, car.transform.forward())};
    }
    void expect_looking_at_the_car() const
    {
        const Vec3 to_car = glm::normalize(look_point() - camera_object.transform.position());
        EXPECT_NEAR(glm::dot(camera_object.transform.forward(), to_car), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::length(look_point() - camera_object.transform.position()), camera.distance, 1e-3f);
    }
    // The car drives along its heading while turning, every frame.
    void drive(float seconds, float speed, float turn_rate)
    {
        const double end = world.time().since_start + seconds - 1e-9;
        while (world.time().since_start < end) {
            car.transform.rotate(world_up, turn_rate * frame_seconds);
            car.transform.translate(world_forward * speed * frame_seconds);
            tick();
        }
    }
};

TEST_F(FollowCameraTest, TheCameraStaysBehindTheCarAsItTurns)
{
    const float pitch = glm::radians(camera.pitch);
    const Vec3 behind{0.0f, camera.distance * std::sin(pitch), -camera.distance * std::cos(pitch)};
    tick();
    EXPECT_NEAR(glm::length(seen_from_car() - behind), 0.0f, 1e-3f);
    expect_looking_at_the_car();

    // Turning, the camera lags behind the heading of a moment ago, a little to the
    // right in a right turn, but stays behind.
    for (int quarter = 0; quarter < 4; ++quarter) {
        drive(1.0f, 15.0f, 45.0f);
        EXPECT_LT(seen_from_car().z, -0.9f * camera.distance * std::cos(pitch));
        EXPECT_GT(seen_from_car().x, 0.0f);
        EXPECT_LT(seen_from_car().x, 0.3f * camera.distance);
        expect_looking_at_the_car();
    }
    // Straight on, it swings back to straight behind.
    drive(2.0f, 15.0f, 0.0f);
    EXPECT_NEAR(glm::length(seen_from_car() - behind), 0.0f, 0.02f);
    expect_looking_at_the_car();
}

TEST_F(FollowCameraTest, OrbitKeysTurnTheViewAroundTheCarUntilItSwingsBack)
{
    tick();
    world.keyboard().press("k");
    advance(1.0f);
    world.keyboard().release("k");
    EXPECT_NEAR(camera.orbit_yaw, 90.0f, 2.0f);
    // Looking along the car's right, from its left side.
    EXPECT_NEAR(glm::dot(camera_object.transform.forward(), car.transform.right()), std::cos(glm::radians(camera.pitch)),
                0.03f);
    EXPECT_LT(seen_from_car().x, -0.9f * camera.distance * std::cos(glm::radians(camera.pitch)));

    world.keyboard().press("l"); // the headlights' key
    advance(1.5f);
    world.keyboard().release("l");
    EXPECT_NEAR(camera.orbit_yaw, 90.0f, 2.0f);
    advance(0.4f);
    EXPECT_NEAR(camera.orbit_yaw, 90.0f, 2.0f); // not yet two seconds without orbiting
    advance(4.0f);
    EXPECT_NEAR(camera.orbit_yaw, 0.0f, 1.0f);

    world.keyboard().press("j");
    advance(0.5f);
    world.keyboard().release("j");
    EXPECT_NEAR(camera.orbit_yaw, -45.0f, 2.0f);
    expect_looking_at_the_car();
}

TEST_F(FollowCameraTest, DragsOrbitByPixelsAndThePitchStaysInItsRange)
{
    camera.recenter_delay = -1.0f; // stays where the player put it
    tick();
    camera.orbit(100.0f, 0.0f);
    tick();
    EXPECT_NEAR(camera.orbit_yaw, 30.0f, 1e-4f);
    camera.orbit(-600.0f, 0.0f); // 180 degrees the other way: past straight ahead
    tick();
    EXPECT_NEAR(camera.orbit_yaw, -150.0f, 1e-3f);
    EXPECT_GT(seen_from_car().z, 0.0f); // ahead of the car, looking back at it

    camera.orbit(0.0f, 1000.0f);
    tick();
    EXPECT_NEAR(camera.pitch + camera.orbit_pitch, camera.max_pitch, 1e-4f);
    EXPECT_NEAR(seen_from_car().y, camera.distance * std::sin(glm::radians(camera.max_pitch)), 1e-3f);
    camera.orbit(0.0f, -1000.0f);
    tick();
    EXPECT_NEAR(camera.pitch + camera.orbit_pitch, camera.min_pitch, 1e-4f);
    advance(5.0f);
    EXPECT_NEAR(camera.orbit_yaw, -150.0f, 1e-3f);
    expect_looking_at_the_car();
}

}
}
