// Pictures of the town, off screen: the driving HUD fits the usual window sizes with
// its balance readable in the top left corner.
#include "tests/support/picture.h"
#include "tests/support/runner.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <stb_image.h>

using namespace av::test;

namespace {

// Pixels of the balance's light green text within a rectangle of the picture.
int money_pixels(const std::filesystem::path& file, int x0, int y0, int x1, int y1)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* rgb = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
    if (!rgb)
        return -1;
    int n = 0;
    for (int y = y0; y < std::min(y1, height); ++y)
        for (int x = x0; x < std::min(x1, width); ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            n += p[1] > 190 && p[0] < 190 && p[2] < 200;
        }
    stbi_image_free(rgb);
    return n;
}

TEST(TownPictureTest, TheHudShowsTheBalanceInItsCornerAtEveryWindowSize)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    // Off screen on Mesa, without the leak check at exit (see offscreen_environment).
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv no_leak_check("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    TempDir dir;
    const auto script = dir.file("s.jsonl", R"({"frame": 2, "click": "Garagem/Começar"})");
    struct Size {
        int width, height;
    };
    for (Size s : {Size{1280, 720}, Size{1920, 1080}, Size{800, 600}}) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        SCOPED_TRACE(size);
        const auto picture = dir.path / (size + ".png");
        auto r = run_avenida(std::string("run cidade --frames 6 --locale pt_BR --script ") + script.string() +
                             " --prefs " + (dir.path / "p.db").string() + " --log " + (dir.path / "log.txt").string() +
                             " --dump " + (dir.path / "d.json").string() + " --screenshot 5:" + picture.string() +
                             " --screen-size " + size);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        // The money label hangs 38 x 18 canvas units from the top left corner, 270 x 64
        // big; a canvas unit is the window over 1280 x 720, between width and height.
        const float scale = std::sqrt(s.width / 1280.0f * s.height / 720.0f);
        const int x0 = static_cast<int>(38 * scale), y0 = static_cast<int>(18 * scale);
        const int x1 = static_cast<int>(308 * scale), y1 = static_cast<int>(82 * scale);
        const int inside = money_pixels(picture, x0, y0, x1, y1);
        EXPECT_GT(inside, static_cast<int>(40 * scale * scale)) << "R$ 0 in light green";
        // Below the label the corner holds the door buttons, not the balance.
        EXPECT_LT(money_pixels(picture, x0, y1 + static_cast<int>(20 * scale), x1, y1 + static_cast<int>(84 * scale)),
                  inside / 10);
    }
}

}
