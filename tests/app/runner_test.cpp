#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;

namespace {

const std::string money_scene = R"({"objects": [
  {"name": "Canvas", "children": [
    {"name": "Dinheiro", "components": [{"type": "Text", "text": "?"}, {"type": "Dinheiro", "MoneyUI": "Canvas/Dinheiro"}]},
    {"name": "Bonus", "components": [{"type": "Button", "on_click": [
      {"target": "Canvas/Dinheiro", "component": "Dinheiro", "operation": "DINHEIROPOW"}]}]}]}]})";

class RunnerTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string run(const std::string& args)
    {
        auto r = run_avenida(args + " --log " + (dir.path / "avenida.log").string());
        last_exit = r.exit_code;
        return r.output;
    }
    int last_exit = -1;
};

TEST_F(RunnerTest, TheSameSceneSeedAndScriptGiveTheSameDump)
{
    auto script = dir.file("s.jsonl", "{\"frame\": 2, \"click\": \"Canvas/Bonus\"}\n{\"frame\": 3, \"key_down\": \"e\"}\n");
    for (const char* name : {"a", "b"}) {
        run("run dinheiro --dev-keys --frames 30 --seed 7 --script " + script.string() + " --prefs " +
            (dir.path / (std::string(name) + ".db")).string() + " --dump " + (dir.path / name).string() +
            " --dump-at 5,10");
        ASSERT_EQ(last_exit, 0);
    }
    const std::string a = read_file(dir.path / "a"), b = read_file(dir.path / "b");
    EXPECT_EQ(a, b);
    auto dumps = nlohmann::json::parse(a)["dumps"];
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0]["frame"], 5);
    EXPECT_EQ(dumps[2]["frame"], 30);
    Dump last{dumps[2]};
    EXPECT_EQ(last.state["class_values"]["DataGame.Result"], 1035000);
    EXPECT_EQ(last.state["preferences"]["Dinheiro"], 1035000);
    EXPECT_EQ(last.field("Canvas/Dinheiro", "Text", "text"), "R$\u00A01.035.000");
}

// The money display's "e" (a million more) and "t" (a million less) are developer
// shortcuts: in the town "e" is also the right turn signal.
TEST_F(RunnerTest, TheMoneyKeysWorkOnlyWithDeveloperShortcutsOn)
{
    auto script = dir.file("e.jsonl", "{\"frame\": 2, \"click\": \"Canvas/Bonus\"}\n"
                                      "{\"frame\": 3, \"key_held\": \"e\"}\n{\"frame\": 5, \"key_held\": \"t\"}\n"
                                      "{\"frame\": 6, \"key_held\": \"e\"}\n");
    struct Case {
        const char* option;
        int balance;
    };
    for (const Case& c : {Case{"", 35000}, Case{" --dev-keys", 1035000}}) {
        const auto dump = dir.path / "dump";
        run("run dinheiro --frames 10" + std::string(c.option) + " --script " + script.string() + " --prefs " +
            (dir.path / (std::to_string(c.balance) + ".db")).string() + " --dump " + dump.string());
        ASSERT_EQ(last_exit, 0) << c.option;
        Dump last = Dump::last_of(dump);
        EXPECT_EQ(last.state["class_values"]["DataGame.Result"], c.balance) << c.option;
        EXPECT_EQ(last.state["preferences"]["Dinheiro"], c.balance) << c.option;
    }
}

TEST_F(RunnerTest, AMoneyDisplayWithoutADataObjectKeepsTheSavedBalance)
{
    auto scene = dir.file("so_dinheiro.json", money_scene);
    auto prefs = dir.path / "p.db";
    auto script = dir.file("bonus.jsonl", "{\"frame\": 1, \"click\": \"Canvas/Bonus\"}\n");
    run("run " + scene.string() + " --frames 2 --script " + script.string() + " --prefs " + prefs.string() +
        " --dump " + (dir.path / "first").string());
    ASSERT_EQ(last_exit, 0);
    run("run " + scene.string() + " --frames 2 --prefs " + prefs.string() + " --dump " + (dir.path / "second").string());
    ASSERT_EQ(last_exit, 0);
    Dump second = Dump::last_of(dir.path / "second");
    EXPECT_EQ(second.state["preferences"]["Dinheiro"], 35000);
    EXPECT_EQ(second.field("Canvas/Dinheiro", "Text", "text"), "R$\u00A035.000");
}

TEST_F(RunnerTest, AScriptsKeyReachesTheButtonOfThatKey)
{
    std::string scene_text = money_scene;
    const std::string button = "{\"type\": \"Button\", ";
    scene_text.replace(scene_text.find(button), button.size(), button + "\"key\": \"b\", ");
    auto scene = dir.file("tecla.json", scene_text);
    auto script = dir.file("s.jsonl", "{\"frame\": 2, \"key_held\": \"b\", \"frames\": 5}\n");
    run("run " + scene.string() + " --frames 10 --script " + script.string() + " --prefs " +
        (dir.path / "p.db").string() + " --dump " + (dir.path / "d").string());
    ASSERT_EQ(last_exit, 0);
    EXPECT_EQ(Dump::last_of(dir.path / "d").state["preferences"]["Dinheiro"], 35000) << "one click for a key held down";
}

TEST_F(RunnerTest, ABadScriptStopsBeforeTheFirstFrame)
{
    auto script = dir.file("bad.jsonl", "{\"frame\": 1, \"click\": \"Canvas/Bonus\"}\n{\"frame\": 2, \"clik\": \"x\"}\n");
    const std::string out = run("run dinheiro --script " + script.string() + " --prefs " + (dir.path / "p.db").string());
    EXPECT_EQ(last_exit, 2);
    EXPECT_NE(out.find("bad.jsonl:2: expected one of key_down"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "p.db")) << "nothing ran";
}

TEST_F(RunnerTest, ABrokenSceneIsReportedAndNotRun)
{
    auto scene = dir.file("broken.json", R"({"objects": [{"name": "A", "components": [{"type": "Dinheiro", "MoneyUI": 3}]}]})");
    const std::string out = run("run " + scene.string() + " --prefs " + (dir.path / "p.db").string());
    EXPECT_EQ(last_exit, 1);
    EXPECT_NE(out.find("/objects/0/components/0/MoneyUI: expected the path of an object with a Text or null, found the number 3"),
              std::string::npos)
        << out;
}

TEST_F(RunnerTest, ClicksThatReachNothingAreNotedInTheDump)
{
    auto scene = dir.file("so_dinheiro.json", money_scene);
    auto script = dir.file("s.jsonl", "{\"frame\": 1, \"click\": \"Canvas/Nada\"}\n");
    run("run " + scene.string() + " --frames 1 --script " + script.string() + " --prefs " + (dir.path / "p.db").string() +
        " --dump " + (dir.path / "d").string());
    ASSERT_EQ(last_exit, 0);
    auto notes = Dump::last_of(dir.path / "d").state["notes"];
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "frame 1 (script line 1): no object \"Canvas/Nada\"");
}

TEST_F(RunnerTest, CheckAndHelpAnswerAsDocumented)
{
    const std::string help = run("--help");
    EXPECT_EQ(last_exit, 0);
    for (const char* word : {"play", "run SCENE", "check FILE", "--dump-at", "--seed", "--script"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    auto good = dir.file("good.json", money_scene);
    auto bad = dir.file("bad.json", "{\"objects\": [{\"name\": \"A\", \"nome\": 1}]}");
    const std::string out = run("check " + good.string() + " " + bad.string());
    EXPECT_EQ(last_exit, 1);
    EXPECT_NE(out.find(good.string() + ": ok"), std::string::npos) << out;
    EXPECT_NE(out.find("/objects/0/nome: unknown key of an object"), std::string::npos) << out;
}

}
