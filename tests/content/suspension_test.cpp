// The test town's suspension slider, dragged by the player's pointer, lifts and lowers
// the player's car.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;

namespace {

// Runs the game once, headless of any player, with a script that drags the slider to its top and
// then to its bottom, and compares the height of the car body in three dumps of that run. The
// first dump is the reference for the other two, so the test depends on the change in height and
// not on the car's exact resting height.
TEST(TestTownSuspension, DraggingTheSliderRaisesAndLowersTheCarBody)
{
    TempDir dir;
    // Each drag comes one frame after a requested dump: 119 sees the untouched car, 239 the car
    // after 120 frames at the top.
    const auto script = dir.file("suspensao.jsonl", "{\"frame\": 120, \"drag\": \"HUD/Suspensao\", \"to\": 1}\n"
                                                    "{\"frame\": 240, \"drag\": \"HUD/Suspensao\", \"to\": 0}\n");
    const auto dump = dir.file("dump.json");
    const RunResult r = run_avenida("run cidade_teste --frames 360 --dump-at 119,239 --script " + script.string() +
                                    " --prefs " + dir.file("p.db").string() + " --dump " + dump.string() + " --log " +
                                    dir.file("log.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto dumps = nlohmann::json::parse(read_file(dump))["dumps"];
    // Two frames were requested; the third dump holds the car after the second drag.
    ASSERT_EQ(dumps.size(), 3u);
    auto body_height = [&](std::size_t i) {
        const Dump d{dumps[i]};
        const nlohmann::json* o = d.object("Carro/Carroceria");
        // A missing body gives -1, which fails the height checks below.
        return o ? (*o)["position"][1].get<float>() : -1.0f;
    };
    const float settled = body_height(0), raised = body_height(1), lowered = body_height(2);
    ASSERT_GT(settled, 0.5f) << "the car stands on its wheels";
    // The slider spans -0.1 to 0.3 over the wheels' own 0.2 of travel.
    EXPECT_NEAR(raised, settled + 0.3f, 0.02f);
    EXPECT_NEAR(lowered, settled - 0.1f, 0.02f);
}

}
