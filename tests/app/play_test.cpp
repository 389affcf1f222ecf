// avenida play with no window: the demo's autopilot plays a small town of its own
// (cidade_demo.json: a garage of two cars, the mail job, the demo route) to the end.
#include "tests/support/runner.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace av::test;

namespace {

const std::string town = AVENIDA_TEST_APP_DIR "/cidade_demo.json";

class PlayTest : public ::testing::Test {
protected:
    TempDir dir;
    // The demo in the test's folder: its log, and the store a player's game would use.
    RunResult play(const std::string& args)
    {
        return run_avenida("play --headless --no-pictures --log " + (dir.path / "avenida.log").string() + " " + args);
    }
};

TEST_F(PlayTest, TheAutopilotBuysCarOneDrivesTheRouteAndIsPaidForTheMail)
{
    const RunResult r = play("--scene " + town + " --prefs " + (dir.path / "p.db").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* line : {"  result: job paid\n", "  balance before: R$\u00A00\n", "  car bought: car 1 for R$\u00A020.000\n",
                             "  job paid: R$\u00A01.500\n", "  balance after: R$\u00A016.500\n", "  AI cars spawned: 0\n",
                             "not needed: the menu's button Jogar\n", " s: the car at the end of RotaDemo/Entrega\n"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// The shipped game from its menu: the loading screen, the town's garage and its demo route.
TEST_F(PlayTest, TheShippedTownIsPlayedFromTheMenuToAPaidDelivery)
{
    const RunResult r = play("--prefs " + (dir.path / "p.db").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* line : {"  result: job paid\n", "  0.0 s: the menu's button Jogar\n", " s: the loading screen (carregando_cidade) under way\n",
                             "  car bought: car 1 for R$", "  job paid: R$"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// With nothing but a player's keys, deciding ten times a second and acting 0.2 s
// later, on a fast machine's frame step and on a slow one's.
TEST_F(PlayTest, TheKeysOnlyDriverDeliversTheMailAtSixtyAndAtFifteenFramesASecond)
{
    for (const char* step : {"", " --dt 0.0667"}) {
        SCOPED_TRACE(step);
        const RunResult r = play(std::string("--driver keys") + step);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        for (const char* line : {"  result: job paid\n", "  job paid: R$", " s: the car at the end of RotaDemo/Entrega\n"})
            EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    }
}

TEST_F(PlayTest, PicturesAreTakenEveryFewGameSecondsAndAtTheSteps)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv no_leak_check("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"); // see offscreen_environment
    const auto pictures = dir.path / "fotos";
    const RunResult r = run_avenida("play --headless --scene " + town + " --prefs " + (dir.path / "p.db").string() +
                                    " --log " + (dir.path / "avenida.log").string() + " --pictures " + pictures.string() +
                                    " --picture-every 5 --picture-size 320x180");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    if (r.output.find("no pictures: ") != std::string::npos)
        GTEST_SKIP() << "no OpenGL here: " << r.output;
    std::set<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(pictures))
        names.insert(f.path().filename().string());
    for (const char* name : {"0005.0.png", "0010.0.png", "0015.0.png"})
        EXPECT_TRUE(names.contains(name)) << name;
    for (const char* step : {"-garagem.png", "-comprado.png", "-dirigindo.png", "-correios.png", "-destino.png", "-pago.png"})
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(step); }), 1) << step;
    EXPECT_NE(r.output.find("  pictures: " + std::to_string(names.size()) + " in " + pictures.string() + "\n"),
              std::string::npos)
        << r.output;
}

TEST_F(PlayTest, WithoutOpenGLTheDemoPlaysOnWithoutPictures)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy"); // SDL's video driver that has no OpenGL
    const RunResult r = run_avenida("play --headless --scene " + town + " --prefs " + (dir.path / "p.db").string() +
                                    " --log " + (dir.path / "avenida.log").string() + " --pictures " +
                                    (dir.path / "fotos").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("\nno pictures: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  result: job paid\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  pictures: none\n"), std::string::npos) << r.output;
}

TEST_F(PlayTest, TheDemoNeverTouchesThePlayersOwnStore)
{
    const auto players = dir.path / "jogador.db";
    ScopedEnv store("AVENIDA_PREFS", players.string().c_str());
    const RunResult r = play("--time-limit 1 --scene " + town);
    EXPECT_NE(r.output.find("(a store of this run's own, removed at its end)"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(players)) << r.output;
}

TEST_F(PlayTest, AStuckRunEndsAtTheTimeLimitNamingTheStepItWaitsFor)
{
    const RunResult r = play("--scene " + town + " --time-limit 3 --prefs " + (dir.path / "p.db").string());
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("  result: stopped at the time limit of 3.0 game seconds, waiting for the car at the end of "
                            "RotaDemo/Ida\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("  game seconds: 3.0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  car bought: car 1 for R$\u00A020.000\n"), std::string::npos) << r.output;
}

// The demo played with nothing but keys, recorded, replays headless to the state it was paid in.
TEST_F(PlayTest, ARecordingOfTheKeysOnlyDemoReplaysToItsPaidState)
{
    const auto recording = dir.path / "demo.jsonl";
    const RunResult r = play("--driver keys --scene " + town + " --prefs " + (dir.path / "p.db").string() + " --record " +
                             recording.string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string text = read_file(recording);
    const std::string last = text.substr(text.rfind("{\"frame\""));
    EXPECT_NE(last.find("\"balance\":16500"), std::string::npos) << "the recording ends paid: " << last;
    EXPECT_NE(text.find("\"key_down\":\"w\""), std::string::npos);
    const RunResult replay = run_avenida("run - --script " + recording.string() + " --log " +
                                         (dir.path / "replay.log").string() + " --dump " + (dir.path / "d.json").string());
    EXPECT_EQ(replay.exit_code, 0) << replay.output;
}

TEST_F(PlayTest, BadOptionsStopBeforeAnything)
{
    for (const char* bad : {"--janela", "--time-limit 0", "--time-limit x", "--picture-size 10x10", "--picture-every -1",
                            "--seed", "--scene", "--driver", "--driver volante", "--dt 0", "--dt 2", "--dt x"})
        EXPECT_EQ(play(bad).exit_code, 2) << bad;
}

}

// A name that is no scene of the game and no file: both commands say so and list the
// scenes there are; the demo prints nothing of its own before its first scene is in.
TEST_F(PlayTest, AnUnknownSceneIsNeitherASceneOfTheGameNorAFile)
{
    for (const std::string& command : {"run nao_existe --log " + (dir.path / "avenida.log").string(),
                                      "play --headless --no-pictures --scene nao_existe --prefs " +
                                          (dir.path / "p.db").string() + " --log " + (dir.path / "avenida.log").string()}) {
        const RunResult r = run_avenida(command);
        EXPECT_EQ(r.exit_code, 1) << command;
        EXPECT_EQ(r.output.find("nao_existe: neither a scene of the game nor a file (the game's scenes: "), 0u) << r.output;
        for (const char* scene : {"cidade", "garagem", "menu", "pintura"})
            EXPECT_NE(r.output.find(scene), std::string::npos) << scene << "\n" << r.output;
        EXPECT_EQ(r.output.find("\n"), r.output.size() - 1) << "one line\n" << r.output;
    }
}
