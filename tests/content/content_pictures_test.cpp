// Pictures of the shipped content, off screen: what a player must be able to read in them.
#include "tests/support/picture.h"
#include "tests/support/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace av::test;

namespace {

// A picture of the scene after `frame` frames, rendered off screen by a run of its own.
Png render(const TempDir& dir, const std::string& scene, int frame)
{
    const auto shot = dir.file("shot.png");
    const std::string command = "env " + std::string(offscreen_environment) + " XDG_RUNTIME_DIR=" + dir.path.string() +
                                " " + avenida_binary().string() + " run " + scene + " --frames " +
                                std::to_string(frame) + " --screenshot " + std::to_string(frame) + ":" + shot.string() +
                                " --dump " + dir.file("dump.json").string() + " --prefs " + dir.file("p.db").string() +
                                " --log " + dir.file("log.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Png png;
    EXPECT_TRUE(png.load(shot)) << scene;
    return png;
}

struct Lamp {
    const char* what;
    int x, y;
    bool lit;
    int channel; // 0 red, 1 green
};

// One group of two lights, the first green: each light shows one lit lamp over a dark
// lens, and the see-through pad in front of the camera tints what is behind it.
TEST(ContentPictures, TrafficLightsShowTheirLitLampAndTheOtherDark)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    TempDir dir;
    const Png png = render(dir, CONTENT_TEST_DIR "/cenas/semaforos.json", 3);
    ASSERT_EQ(png.width, 1280);
    const Lamp lamps[] = {
        {"first light's red lamp", 120, 290, false, 0}, {"first light's green lamp", 116, 430, true, 1},
        {"second light's red lamp", 1163, 290, true, 0}, {"second light's green lamp", 1160, 430, false, 1},
    };
    for (const Lamp& l : lamps) {
        const auto c = png.mean(l.x - 20, l.y - 20, l.x + 20, l.y + 20);
        const int other = l.channel == 0 ? 1 : 0;
        if (l.lit) {
            EXPECT_GT(c[l.channel], 200) << l.what;
            EXPECT_GT(c[l.channel], c[other] + 120) << l.what;
        } else {
            EXPECT_LT(std::max({c[0], c[1], c[2]}), 90) << l.what;
        }
    }
    const auto pad = png.mean(560, 590, 720, 670);
    EXPECT_GT(pad[1], pad[0] + 40) << "the see-through pad";
    EXPECT_GT(pad[1], pad[2] + 30) << "the see-through pad";
}

}
