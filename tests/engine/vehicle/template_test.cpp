// The shipped drivable car, copied from its template as a scene would place it.
#include "engine/core/paths.h"
#include "engine/scene/content_checks.h"
#include "engine/scene/scene_manager.h"
#include "tests/engine/vehicle/vehicle_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace av::test {
namespace {

TEST_F(VehicleTest, TheDrivableCarTemplateSettlesAndDrives)
{
    SceneManager scenes(world);
    const Template* t = scenes.find_template("carro_jogador_dirigivel");
    // Fatal, since the next line dereferences the pointer; the same goes for the controller below.
    ASSERT_NE(t, nullptr);
    // Starts above its resting height, which by the fixture's figures is 0.33 + 0.25 - 0.084 -
    // 0.45, about 0.046, so the car has to drop onto its springs.
    GameObject& car = scenes.instantiate(*t, {3, 0.3f, -2}, euler(0, 180, 0));
    auto* controller = car.get_component<VehicleController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(car.tag, "Player");
    advance(2.0f);
    EXPECT_EQ(controller->wheel_count(), 4);
    EXPECT_EQ(controller->grounded_wheels(), 4);
    // Built as the fixture's car is, it settles as high.
    EXPECT_NEAR(car.transform.position().y, settled_height(suspension), 0.003f);

    world.keyboard().press("w");
    advance(2.0f);
    // From z = -2 this asks for more than 5 m; the fixture car's 4 m/s² or so would cover about 8
    // m in two seconds, less while the pedal ramps up.
    EXPECT_LT(car.transform.position().z, -2.0f - 5.0f); // facing -z
    EXPECT_NEAR(car.transform.position().x, 3.0f, 0.05f);
}

}
}

namespace av::test {
namespace {

using DrivingChecksTest = WorldTest;

// Flattens the warnings to "object: message" strings in the order the checks return them, so one
// comparison covers wording, number and order.
std::vector<std::string> warnings_of(World& world, const std::filesystem::path& file)
{
    SceneManager scenes(world);
    std::vector<std::string> out;
    for (const ContentWarning& w : content_checks::run(world, scenes, file))
        out.push_back(w.object + ": " + w.message);
    return out;
}

TEST_F(DrivingChecksTest, TheChecksNameDrivingPartsThatCannotWork)
{
    EXPECT_EQ(warnings_of(world, content_root() / "templates" / "carro_jogador_dirigivel.json"),
              std::vector<std::string>{});

    // The process id keeps test processes running side by side from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("avenida-driving-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the checks read it.
    std::ofstream(file) << R"({"objects": [
      {"name": "SemCorpo", "components": [{"type": "VehicleController"}],
       "children": [{"name": "Roda", "components": [{"type": "WheelCollider"}]}]},
      {"name": "SemRodas", "components": [{"type": "Rigidbody"}, {"type": "VehicleController"}]},
      {"name": "HUD", "components": [{"type": "Velocimetro"}, {"type": "FollowCamera"}]}]})";
    EXPECT_EQ(warnings_of(world, file),
              (std::vector<std::string>{
                  "SemCorpo: has a VehicleController but no Rigidbody: the car never drives",
                  "SemRodas: has a VehicleController but no WheelCollider below it: the car has no wheels",
                  "HUD: Velocimetro.body is not set: the speed is never shown",
                  "HUD: Velocimetro.label is not set: the speed is never shown",
                  "HUD: FollowCamera.target is not set: the camera never moves",
              }));
    // Reached after a failed comparison too, as EXPECT_EQ does not end the test.
    std::filesystem::remove(file);
}

}
}
