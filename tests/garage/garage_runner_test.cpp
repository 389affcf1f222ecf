// Purchases through the headless runner: a script clicks buy, the game is started
// again on the same preference store, and the car is still owned and the money
// still spent. And a garage's start: it leads through the town's loading screen
// into the town, driving the car chosen in the garage.
#include "engine/scene/load_context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using av::Json;

class GarageRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("AVENIDA_BIN");
        if (!bin || !*bin)
            GTEST_SKIP() << "AVENIDA_BIN is not set";
        runner = fs::path(bin) / "avenida";
        dir = fs::temp_directory_path() / ("avenida-garagem-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // Runs a scene with a script (JSON lines) on the shared store; returns the last dump.
    Json run(const std::string& scene, int frames, const std::string& script)
    {
        const fs::path script_file = dir / ("script" + std::to_string(++runs) + ".jsonl");
        const fs::path dump_file = dir / ("dump" + std::to_string(runs) + ".json");
        std::ofstream(script_file) << script;
        const std::string command = runner.string() + " run " + scene + " --frames " + std::to_string(frames) +
                                    " --script " + script_file.string() + " --dump " + dump_file.string() +
                                    " --prefs " + (dir / "preferences.db").string() + " --log " +
                                    (dir / "avenida.log").string() + " --locale pt_BR --dev-keys";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        std::ifstream in(dump_file);
        std::stringstream text;
        text << in.rdbuf();
        const Json dump = Json::parse(text.str(), nullptr, false);
        if (dump.is_discarded() || !dump.contains("dumps") || dump["dumps"].empty()) {
            ADD_FAILURE() << "no dump from " << command;
            return Json::object();
        }
        return dump["dumps"].back();
    }
    static float value(const Json& state, const std::string& name) { return state["class_values"][name].get<float>(); }
    static float pref(const Json& state, const std::string& key) { return state["preferences"][key].get<float>(); }
    static Json fields(const Json& state, const std::string& path, const std::string& type)
    {
        for (auto& o : state["objects"])
            if (o["path"] == path)
                for (auto& c : o["components"])
                    if (c["type"] == type)
                        return c;
        ADD_FAILURE() << "no " << type << " on " << path;
        return Json::object();
    }
    static std::size_t failures(const Json& state)
    {
        std::size_t n = 0;
        for (auto& line : state["log"])
            n += line.get<std::string>().find(" failed: ") != std::string::npos;
        return n;
    }

    fs::path runner, dir;
    int runs = 0;
};

// "e" adds a million in the first frame (the money display's developer key).
const char* million = R"({"frame": 1, "key_held": "e"})" "\n";

TEST_F(GarageRunnerTest, APurchaseInThePricedGarageSurvivesARestart)
{
    const std::string buy = std::string(million) +
                            R"({"frame": 2, "click": "Canvas/PainelGaragem/Proximo"})" "\n"
                            R"({"frame": 4, "click": "Canvas/PainelGaragem/Comprar"})" "\n";
    const Json first = run("garagem", 8, buy);
    EXPECT_EQ(value(first, "DataGame.Carro1Float"), 1.0f);
    EXPECT_EQ(value(first, "DataGame.Result"), 985000.0f);
    EXPECT_EQ(fields(first, "Canvas/PainelGaragem/Começar", "Image")["enabled"], true);
    EXPECT_EQ(fields(first, "Canvas/PainelGaragem/Comprar", "Image")["enabled"], false);
    EXPECT_EQ(failures(first), 0u);

    // Started again, showing car 1: owned, the start image up, the balance as spent.
    const Json second = run("garagem", 4, R"({"frame": 1, "click": "Canvas/PainelGaragem/Proximo"})" "\n");
    EXPECT_EQ(value(second, "DataGame.Carro1Float"), 1.0f);
    EXPECT_EQ(value(second, "DataGame.Result"), 985000.0f);
    EXPECT_EQ(pref(second, "Dinheiro"), 985000.0f);
    EXPECT_EQ(pref(second, "Carro1"), 1.0f);
    EXPECT_EQ(pref(second, "CarroLLB1"), 1.0f);
    EXPECT_EQ(fields(second, "Canvas/PainelGaragem/Começar", "Image")["enabled"], true);
    EXPECT_EQ(fields(second, "Canvas/PainelGaragem/Preco", "Text")["fields"]["text"], "15000");
}

TEST_F(GarageRunnerTest, APurchaseInTheIndexedGarageSurvivesARestartInEitherGarage)
{
    // At counter 0 the sale view of slot 1 shows buy button 1, which buys car 2.
    const std::string buy = std::string(million) +
                            R"({"frame": 3, "click": "Canvas/PainelGaragem/Compras/Comprar01"})" "\n";
    const Json first = run("garagem_indexada", 6, buy);
    EXPECT_EQ(value(first, "DataGame.Carro2Float"), 1.0f);
    EXPECT_EQ(value(first, "DataGame.Result"), 985000.0f);
    EXPECT_EQ(failures(first), 0u);

    const Json indexed = run("garagem_indexada", 2, "");
    EXPECT_EQ(value(indexed, "DataGame.Carro2Float"), 1.0f);
    EXPECT_EQ(indexed["class_values"]["DataGame.Carro2"], true);
    EXPECT_EQ(value(indexed, "DataGame.Result"), 985000.0f);

    const Json priced = run("garagem", 2, "");
    EXPECT_EQ(value(priced, "DataGame.Carro2Float"), 1.0f);
    EXPECT_EQ(value(priced, "DataGame.Result"), 985000.0f);
}

TEST_F(GarageRunnerTest, CarFifteenBoughtInThePricedGarageSurvivesARestart)
{
    std::string buy = million;
    for (int f = 2; f <= 16; ++f)
        buy += R"({"frame": )" + std::to_string(f) + R"(, "click": "Canvas/PainelGaragem/Proximo"})" "\n";
    buy += R"({"frame": 18, "click": "Canvas/PainelGaragem/Comprar"})" "\n";
    const Json first = run("garagem", 20, buy);
    EXPECT_EQ(first["class_values"]["DataGame.SelectionIndexCar"], 15);
    EXPECT_EQ(value(first, "DataGame.Carro15Float"), 1.0f);
    EXPECT_EQ(value(first, "DataGame.Result"), 100000.0f);

    const Json second = run("garagem", 2, "");
    EXPECT_EQ(value(second, "DataGame.Carro15Float"), 1.0f);
    EXPECT_EQ(value(second, "DataGame.Result"), 100000.0f);
}

// Each garage starts the car on show; 1.5 s of "Pronto!", the town's loading
// screen, then the town with that car switched on where the dealer's cars stand,
// driving off on a held W.
TEST_F(GarageRunnerTest, AGaragesStartDrivesTheChosenCarIntoTheTown)
{
    struct Case {
        const char* scene;
        std::string script;
        const char* car;
    };
    const std::vector<Case> cases = {
        {"garagem", std::string(million) + R"({"frame": 2, "click": "Canvas/PainelGaragem/Proximo"})" "\n"
                                           R"({"frame": 3, "click": "Canvas/PainelGaragem/Proximo"})" "\n"
                                           R"({"frame": 5, "click": "Canvas/PainelGaragem/Comprar"})" "\n"
                                           R"({"frame": 8, "click": "Canvas/PainelGaragem/Começar"})" "\n",
         "Carros/Carro02"},
        // The counter below 0 keeps the index that the purchase sets, the ready view
        // that shows the start button.
        {"garagem_indexada", std::string(million) + R"({"frame": 2, "click": "Canvas/PainelGaragem/Anterior"})" "\n"
                                                    R"({"frame": 4, "click": "Canvas/PainelGaragem/Compras/Comprar01"})" "\n"
                                                    R"({"frame": 7, "click": "Canvas/PainelGaragem/Começar"})" "\n",
         "Carros/Carro01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const Json state = run(c.scene, 420, c.script + R"({"frame": 300, "key_held": "w", "frames": 120})" "\n");
        EXPECT_EQ(state["scene"], "cidade");
        std::map<std::string, Json> objects;
        for (auto& o : state["objects"])
            objects[o["path"]] = o;
        EXPECT_EQ(objects["Garagem"]["active"], false) << "the dealer's screen is still up";
        EXPECT_EQ(objects["HUD"]["active"], true);
        for (int k = 0; k < 16; ++k) {
            char path[32];
            std::snprintf(path, sizeof path, "Carros/Carro%02d", k);
            EXPECT_EQ(objects[path]["active"], path == std::string(c.car)) << path;
        }
        EXPECT_GT(objects[c.car]["position"][2].get<float>(), -7.5f) << "the car did not drive off";
        EXPECT_EQ(failures(state), 0u);
    }
}

// The runner's click reaches a button as a pointer would: not while it is greyed. Car 0
// is owned (its buy button greyed), car 1 is not (its start button greyed).
TEST_F(GarageRunnerTest, TheRunnersClickPassesOverTheGreyedBuyAndStartButtons)
{
    const std::string script = std::string(million) + R"({"frame": 3, "click": "Canvas/PainelGaragem/Comprar"})" "\n"
                                                      R"({"frame": 4, "click": "Canvas/PainelGaragem/Proximo"})" "\n"
                                                      R"({"frame": 6, "click": "Canvas/PainelGaragem/Começar"})" "\n";
    const Json state = run("garagem", 200, script);
    EXPECT_EQ(state["scene"], "garagem");
    EXPECT_EQ(value(state, "DataGame.Result"), 1000000.0f) << "nothing bought";
    EXPECT_EQ(value(state, "DataGame.Carro1Float"), 0.0f);
    EXPECT_EQ(state["notes"],
              (Json::array({"frame 3 (script line 2): the click on \"Canvas/PainelGaragem/Comprar\" reached nothing: the "
                            "button is inactive, disabled, not interactable or greyed",
                            "frame 6 (script line 4): the click on \"Canvas/PainelGaragem/Começar\" reached nothing: the "
                            "button is inactive, disabled, not interactable or greyed"})));
}

// The store commits at the end of every frame: a game killed outright (SIGKILL, no
// shutdown at all) has kept what happened before.
TEST_F(GarageRunnerTest, AGameKilledMidSessionKeepsWhatItStoredBeforeTheKill)
{
    const fs::path script = dir / "milhao.jsonl";
    std::ofstream(script) << million;
    std::vector<std::string> args = {runner.string(), "run", "garagem", "--frames", "100000000", "--script", script.string(),
                                     "--dump", (dir / "nunca.json").string(), "--prefs", (dir / "preferences.db").string(),
                                     "--log", (dir / "avenida.log").string(), "--dev-keys"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Long enough for the first frames under any load; the run itself would take hours.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself";
    EXPECT_FALSE(fs::exists(dir / "nunca.json"));

    const Json after = run("garagem", 1, "");
    EXPECT_EQ(pref(after, "Dinheiro"), 1000000.0f);
}

}

