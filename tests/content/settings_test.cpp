// The player's settings and the lines every screen may show: the quality and the
// volume chosen in one run are the next run's, the menu quits, F3 shows the frame
// rate, and a preference store that cannot write says so on screen.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;
using nlohmann::json;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    TempDir dir;

    // Runs the game once and returns its last dump. The script and dump files are reused by every
    // run in a test, so the prefs path is what carries settings from one run to the next. The
    // locale is fixed because a test compares text with a decimal comma.
    Dump run(const std::string& scene, const std::string& script, int frames, const std::string& prefs)
    {
        const auto file = dir.file("script.jsonl", script);
        const auto dump = dir.path / "dump.json";
        const RunResult r = run_avenida("run " + scene + " --frames " + std::to_string(frames) +
                                        " --locale pt_BR --script " + file.string() + " --prefs " + prefs +
                                        " --log " + (dir.path / "log.txt").string() + " --dump " + dump.string());
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return Dump::last_of(dump);
    }
    std::string prefs() const { return (dir.path / "p.db").string(); }
    // The path must name an object that is in the dump, as the pointer is used directly.
    static bool active(const Dump& d, const std::string& path) { return d.object(path)->at("active_in_hierarchy"); }
};

TEST_F(SettingsTest, TheQualityAndTheVolumeChosenInOneRunAreTheNextRuns)
{
    // The order of the frames matters: the drive has to begin before Escape can open the pause,
    // and the pause must be open before its button and slider are used.
    const Dump first = run("cidade", R"({"frame": 3, "click": "Garagem/Começar"}
{"frame": 4, "key_held": "escape"}
{"frame": 6, "click": "HUD/Pausa/Painel/Principal/Qualidade/Media"}
{"frame": 7, "slider": "HUD/Pausa/Painel/Principal/Volume", "value": 0.25})",
                           10, prefs());
    EXPECT_EQ(first.state["preferences"]["Config.Qualidade"], 1);
    EXPECT_EQ(first.state["preferences"]["Config.Volume"], 0.25);

    // The script holds only a comment line, so the level and volume seen after one frame come from
    // the stored preferences.
    const Dump next = run("menu", "# the next run", 1, prefs());
    EXPECT_EQ(next.state["class_values"]["QualitySettings.level"], 1);
    EXPECT_EQ(next.state["class_values"]["AudioListener.volume"], 0.25);
    EXPECT_NE(next.field("Canvas/Qualidade/Media", "Image", "color"),
              next.field("Canvas/Qualidade/Alta", "Image", "color"))
        << "the menu lights the level in force";

    const Dump town = run("cidade", R"({"frame": 3, "click": "Garagem/Começar"}
{"frame": 4, "key_held": "escape"})",
                          6, prefs());
    EXPECT_EQ(town.field("HUD/Pausa/Painel/Principal/Volume", "Slider", "value"), 0.25)
        << "the slider shows the volume in force";
}

TEST_F(SettingsTest, SairDoJogoEndsTheRunAfterItsFrame)
{
    const Dump d = run("menu", R"({"frame": 5, "click": "Canvas/Sair"})", 100, prefs());
    // The run is allowed 100 frames, so a last dump at frame 5 shows that the click ended it.
    EXPECT_EQ(d.state["frame"], 5);
}

TEST_F(SettingsTest, F3ShowsTheFrameRateAndTheFrameTime)
{
    const Dump d = run("menu", R"({"frame": 2, "key_held": "f3"})", 40, prefs());
    EXPECT_TRUE(active(d, "AvisosDoJogo/Desempenho"));
    // 1000 / 60 = 16.67 ms, shown to one decimal with the comma of pt_BR.
    EXPECT_EQ(d.field("AvisosDoJogo/Desempenho", "Text", "text"), "60 fps  16,7 ms");
}

TEST_F(SettingsTest, AStoreThatCannotWriteSaysSoOnScreen)
{
    // With a store that can be written the notice stays hidden, so its appearance below is due to
    // the blocked path.
    EXPECT_FALSE(active(run("menu", "# nothing", 2, prefs()), "AvisosDoJogo/SemGravar"));
    // A store inside a regular file can never be created.
    const auto blocked = dir.file("arquivo", "not a folder") / "p.db";
    for (const char* scene : {"menu", "cidade", "garagem"}) {
        SCOPED_TRACE(scene);
        EXPECT_TRUE(active(run(scene, "# nothing", 2, blocked.string()), "AvisosDoJogo/SemGravar"));
    }
}

}
