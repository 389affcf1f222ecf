// Driving does not depend on the frame rate: the runner's --dt at 15, 30, 60 and 144
// frames a second, the same keys held for the same times.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace av::test;

namespace {

// The shipped drivable car on a wide floor, facing +z.
const std::string scene = R"({"objects": [
  {"name": "Chao", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [1000, 1, 1000]}]},
  {"template": "carro_jogador_dirigivel", "name": "Carro", "position": [0, 0.3, 0]}]})";

struct Pose {
    double x, z, heading;
};

TEST(FrameRate, TheSameKeysHeldForTheSameTimesDriveTheSameAtEveryFrameRate)
{
    TempDir dir;
    auto scene_file = dir.file("chao.json", scene);
    // Times in thirds of a second, a whole number of frames at every rate: a second to
    // settle, then W held for 4 s with a third of a second of D in it, then 1 s rolling.
    struct Key {
        double at;
        const char* event;
        const char* key;
    };
    const Key keys[] = {{1.0, "key_down", "w"}, {3.0, "key_down", "d"}, {10.0 / 3.0, "key_up", "d"}, {5.0, "key_up", "w"}};
    std::vector<Pose> poses;
    for (const int fps : {60, 15, 30, 144}) {
        SCOPED_TRACE(fps);
        std::ostringstream script;
        for (const Key& k : keys)
            script << "{\"frame\": " << std::lround(k.at * fps) + 1 << ", \"" << k.event << "\": \"" << k.key << "\"}\n";
        auto script_file = dir.file("teclas" + std::to_string(fps) + ".jsonl", script.str());
        const auto dump = dir.path / ("d" + std::to_string(fps));
        std::ostringstream dt;
        dt.precision(17);
        dt << 1.0 / fps;
        const RunResult r = run_avenida("run " + scene_file.string() + " --dt " + dt.str() +
                                        " --seconds 6 --script " + script_file.string() + " --prefs " +
                                        (dir.path / "p.db").string() + " --log " + (dir.path / "log").string() +
                                        " --dump " + dump.string());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const Dump last = Dump::last_of(dump);
        const nlohmann::json* car = last.object("Carro");
        ASSERT_NE(car, nullptr);
        poses.push_back({(*car)["position"][0], (*car)["position"][2], (*car)["rotation"][1]});
    }
    const Pose& at_60 = poses[0];
    EXPECT_GT(at_60.z, 40.0);       // it drove on
    EXPECT_GT(at_60.heading, 3.0); // and turned right
    EXPECT_LT(at_60.heading, 45.0);
    for (const Pose& p : poses) {
        EXPECT_NEAR(p.z, at_60.z, 0.02 * at_60.z);
        EXPECT_NEAR(p.x, at_60.x, 0.03 * at_60.z);
        EXPECT_NEAR(p.heading, at_60.heading, 0.03 * at_60.heading);
    }
}

}
