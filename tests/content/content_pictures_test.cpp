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

// Where each scene shows its car at 1280 x 720: glass, tyres and trim are the only
// near-black things in these pictures, so a car that does not draw, or a camera that
// looks past it, leaves the rectangle without them.
TEST(ContentPictures, EveryScenesCarIsWhereItsCameraLooks)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    struct Shot {
        const char* scene;
        int x0, y0, x1, y1;
    };
    const Shot shots[] = {
        {"garagem", 500, 250, 800, 480},      {"garagem_indexada", 500, 250, 800, 480},
        {"garagem_vitrine", 470, 270, 750, 500}, {"menu", 560, 250, 1000, 520},
        {"pintura", 560, 240, 970, 460},      {"cidade_teste", 520, 300, 760, 540},
    };
    for (const Shot& s : shots) {
        TempDir dir;
        const Png png = render(dir, s.scene, 60);
        if (png.rgb.empty())
            continue;
        int dark = 0;
        for (int y = s.y0; y < s.y1; ++y)
            for (int x = s.x0; x < s.x1; ++x) {
                const unsigned char* p = &png.rgb[(static_cast<std::size_t>(y) * png.width + x) * 3];
                dark += std::max({p[0], p[1], p[2]}) < 40;
            }
        const double share = static_cast<double>(dark) / ((s.x1 - s.x0) * (s.y1 - s.y0));
        EXPECT_GT(share, 0.05) << s.scene;
    }
}

}
