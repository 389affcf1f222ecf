// avenida run --screenshot: pictures of the shipped scenes, off screen, without
// changing anything else about the run.
#include "engine/core/paths.h"
#include "tests/support/picture.h"
#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;

namespace {

// Runs avenida off screen (or in `environment`, options and assignments of env(1)),
// with a runtime folder, a preference store and a log of its own.
RunResult run(const TempDir& dir, const std::string& args, const std::string& environment = offscreen_environment)
{
    // The environment comes first because env(1) takes its options before any assignment. The
    // paths are not quoted, so they must hold no spaces. Errors join the normal output, so a
    // failed check can print both.
    const std::string command = "env " + environment + " XDG_RUNTIME_DIR=" + dir.path.string() +
                                " LSAN_OPTIONS=suppressions=" AVENIDA_LSAN_SUPPRESSIONS " " + avenida_binary().string() + " " + args + " --prefs " +
                                (dir.path / "prefs.db").string() + " --log " + (dir.path / "log.txt").string() + " 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n;
    // Reads to the end before closing, so that a run with much to say is not cut off or left
    // waiting on a full pipe. If the pipe could not be opened the loop is skipped.
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.output.append(buffer, n);
    const int status = pipe ? pclose(pipe) : -1;
    // A command that could not be started or did not exit normally gives -1, which no test here
    // expects.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(RunnerScreenshot, TheMoneySceneShowsItsLabelAndButton)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    TempDir dir;
    const auto shot = dir.file("dinheiro.png");
    const RunResult r = run(dir, "run dinheiro --frames 3 --screenshot 2:" + shot.string() + " --dump " +
                                     dir.file("dump.json").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    Png png;
    ASSERT_TRUE(png.load(shot));
    EXPECT_EQ(png.width, 1280);
    EXPECT_EQ(png.height, 720);
    // The balance sits 300 above the middle, the bonus button's label 200 below it.
    EXPECT_GT(png.bright_pixels(440, 30, 840, 90), 150) << "the money label";
    // The label's middle is at y = 360 + 200 = 560; the area is 200 x 64 around it, the size a
    // button has by default.
    EXPECT_GT(png.bright_pixels(540, 528, 740, 592), 100) << "the bonus button's label";
    // An empty part of the scene has no bright pixels, so the counts above come from the labels
    // and not from a bright background.
    EXPECT_EQ(png.bright_pixels(40, 300, 400, 420), 0);
}

TEST(RunnerScreenshot, ScreenshotsLeaveTheRunAsItWas)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    // Two folders, and so two preference stores: with one, whatever the first run saved could
    // change the second.
    TempDir a, b;
    const RunResult plain = run(a, "run dinheiro --frames 20 --dump " + a.file("dump.json").string());
    const RunResult shots = run(b, "run dinheiro --frames 20 --dump " + b.file("dump.json").string() +
                                       " --screenshot 5:" + b.file("5.png").string() + " --screenshot 20:" +
                                       b.file("20.png").string() + " --screen-size 320x200");
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    ASSERT_EQ(shots.exit_code, 0) << shots.output;
    // The dumps must match byte for byte although only one run took pictures, and at another
    // screen size.
    EXPECT_EQ(read_file(a.path / "dump.json"), read_file(b.path / "dump.json"));
    Png png;
    ASSERT_TRUE(png.load(b.path / "20.png"));
    EXPECT_EQ(png.width, 320);
    EXPECT_EQ(png.height, 200);
    EXPECT_TRUE(std::filesystem::exists(b.path / "5.png"));
}

TEST(RunnerScreenshot, BadScreenshotOptionsStopBeforeTheFirstFrame)
{
    TempDir dir;
    // Frames count from 1 and the run has 10, so 0 and 11 are both out of range. The others lack a
    // path, a number or a height, or ask for a 10 x 10 screen.
    for (const char* bad : {"--screenshot 0:a.png", "--screenshot 5", "--screenshot x:a.png", "--screenshot 3:",
                            "--screenshot 11:a.png", "--screen-size 10x10", "--screen-size 800"}) {
        const RunResult r = run(dir, std::string("run dinheiro --frames 10 ") + bad);
        // Needs no OpenGL check, since the options are refused before anything is drawn.
        EXPECT_EQ(r.exit_code, 2) << bad << ": " << r.output;
    }
}

// Where there is no display, or the display cannot be reached, play runs its headless demo.
TEST(Play, WithoutADisplayPlaysTheHeadlessDemo)
{
    TempDir dir;
    // Replaces the off-screen environment run uses by default. The second case names a display,
    // :97, where no server is expected to answer.
    for (const char* environment : {"-u DISPLAY -u WAYLAND_DISPLAY", "-u WAYLAND_DISPLAY DISPLAY=:97"}) {
        const RunResult r = run(dir, "play --no-pictures --time-limit 0.5", environment);
        EXPECT_EQ(r.exit_code, 1) << environment << ": " << r.output; // stopped at its time limit
        EXPECT_NE(r.output.find("headless demo"), std::string::npos) << environment << ": " << r.output;
    }
    // An option that play does not accept ends with 2, as bad options to run do.
    EXPECT_EQ(run(dir, "play --janela").exit_code, 2);
}

TEST(RunnerScreenshot, EveryShippedSceneRendersAPictureWithContent)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    std::vector<std::string> scenes;
    for (auto& entry : std::filesystem::directory_iterator(av::content_root() / "scenes"))
        if (entry.path().extension() == ".json")
            scenes.push_back(entry.path().stem().string());
    // With no scenes found the loop would check nothing and the test would pass.
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        // A new folder for each scene, so no scene starts from preferences saved by the one
        // before.
        TempDir dir;
        const auto shot = dir.file(scene + ".png");
        const RunResult r = run(dir, "run " + scene + " --frames 120 --screenshot 120:" + shot.string() + " --dump " +
                                         dir.file("dump.json").string());
        // Not an ASSERT, so one failing scene does not keep the rest from being tried.
        EXPECT_EQ(r.exit_code, 0) << scene << ": " << r.output;
        Png png;
        if (!png.load(shot)) {
            ADD_FAILURE() << scene << ": no picture";
            continue;
        }
        // A picture of the background alone would have very few colours; more than 24 means that
        // something was drawn.
        EXPECT_GT(png.colours(), 24u) << scene;
    }
}

}
