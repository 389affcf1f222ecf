// The pause panel as a player sees it at the usual window sizes: the whole panel in
// the window, its first and last buttons where the layout puts them.
#include "tests/support/picture.h"
#include "tests/support/runner.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace av::test;

namespace {

TEST(PausePicture, ThePanelFitsAndShowsItsButtonsAtEveryWindowSize)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv no_leak_check("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    TempDir dir;
    const auto script = dir.file("s.jsonl", R"({"frame": 3, "click": "Garagem/Começar"}
{"frame": 4, "key_held": "escape"})");
    struct Size {
        int width, height;
    };
    for (Size s : {Size{800, 600}, Size{1280, 720}, Size{1920, 1080}}) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        SCOPED_TRACE(size);
        const auto file = dir.path / (size + ".png");
        auto r = run_avenida("run cidade --frames 6 --script " + script.string() + " --prefs " +
                             (dir.path / "p.db").string() + " --log " + (dir.path / "log.txt").string() +
                             " --dump " + (dir.path / "d.json").string() + " --screenshot 6:" + file.string() +
                             " --screen-size " + size);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        Png picture;
        ASSERT_TRUE(picture.load(file));
        // The panel is 480 x 560 canvas units in the window's middle; Continuar hangs
        // 78 units under its top, Sair do jogo 468, both 400 x 50.
        const float unit = std::sqrt(s.width / 1280.0f * s.height / 720.0f);
        ASSERT_LE(560 * unit, s.height) << "the whole panel is in the window";
        const float top = s.height / 2.0f - 280 * unit;
        auto button = [&](float below_top) {
            const int x0 = static_cast<int>(s.width / 2.0f - 180 * unit), x1 = static_cast<int>(s.width / 2.0f + 180 * unit);
            const int y0 = static_cast<int>(top + (below_top + 8) * unit), y1 = static_cast<int>(top + (below_top + 42) * unit);
            return picture.mean(x0, y0, x1, y1);
        };
        const auto continuar = button(78), sair = button(468);
        EXPECT_GT(continuar[2], continuar[0] + 60) << "Continuar is blue";
        EXPECT_GT(sair[0], sair[2] + 40) << "Sair do jogo is red";
    }
}

}
