/*
 * Runs the avenida program on small scenes and scripts and judges it from outside, by its exit
 * code, its printed output and the JSON dump it writes. A test writes its input files into the
 * fixture's temporary directory, calls run(), checks last_exit and then reads the dump or searches
 * the output. Preferences stay in a file after a run, so tests that make several runs choose on
 * purpose between a fresh file and a shared one. The exit codes seen here are 0 for success, 1 for
 * a bad scene, 2 for a bad script and 3 for a replay that diverged.
 */
#include "tests/support/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace av::test;

namespace {

// A canvas with a money text and a bonus button, and no DataGame object. One test edits this text
// by searching for the start of the Button entry, so the spacing there matters.
const std::string money_scene = R"({"objects": [
  {"name": "Canvas", "children": [
    {"name": "Dinheiro", "components": [{"type": "Text", "text": "?"}, {"type": "Dinheiro", "MoneyUI": "Canvas/Dinheiro"}]},
    {"name": "Bonus", "components": [{"type": "Button", "on_click": [
      {"target": "Canvas/Dinheiro", "component": "Dinheiro", "operation": "DINHEIROPOW"}]}]}]}]})";

// Each test gets a new fixture and so an empty directory; files never pass from one test to
// another.
class RunnerTest : public ::testing::Test {
protected:
    TempDir dir;
    // Adds the --log option itself, so callers leave it out. The exit code goes to last_exit and
    // is overwritten by the next call, so check it before running again.
    std::string run(const std::string& args)
    {
        auto r = run_avenida(args + " --log " + (dir.path / "avenida.log").string());
        last_exit = r.exit_code;
        return r.output;
    }
    // -1 until the first run, so a check made too early does not pass for success.
    int last_exit = -1;
};

TEST_F(RunnerTest, TheSameSceneSeedAndScriptGiveTheSameDump)
{
    // The click earns 35000 and the "e" adds a million, which makes the 1035000 expected below.
    // The key is never released, yet it counts once in the 30 frames.
    auto script = dir.file("s.jsonl", "{\"frame\": 2, \"click\": \"Canvas/Bonus\"}\n{\"frame\": 3, \"key_down\": \"e\"}\n");
    for (const char* name : {"a", "b"}) {
        // Each run has its own preferences file. With a shared one the second run would start from
        // the first one's balance and the dumps would differ.
        run("run dinheiro --dev-keys --frames 30 --seed 7 --script " + script.string() + " --prefs " +
            (dir.path / (std::string(name) + ".db")).string() + " --dump " + (dir.path / name).string() +
            " --dump-at 5,10");
        ASSERT_EQ(last_exit, 0);
    }
    const std::string a = read_file(dir.path / "a"), b = read_file(dir.path / "b");
    EXPECT_EQ(a, b);
    auto dumps = nlohmann::json::parse(a)["dumps"];
    // Frames 5 and 10 as asked, and the last frame, 30, which is dumped without being listed.
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0]["frame"], 5);
    EXPECT_EQ(dumps[2]["frame"], 30);
    Dump last{dumps[2]};
    EXPECT_EQ(last.state["class_values"]["DataGame.Result"], 1035000);
    EXPECT_EQ(last.state["preferences"]["Dinheiro"], 1035000);
    // The amount is written with a no-break space after the sign and dots between the thousands,
    // so an ordinary space here would fail.
    EXPECT_EQ(last.field("Canvas/Dinheiro", "Text", "text"), "R$\u00A01.035.000");
}

// The money display's "e" (a million more) and "t" (a million less) are developer
// shortcuts: in the town "e" is also the right turn signal.
TEST_F(RunnerTest, TheMoneyKeysWorkOnlyWithDeveloperShortcutsOn)
{
    // With the shortcuts on, the balance goes 35000, 1035000, 35000, 1035000, so both keys must
    // work. With them off only the click counts and it stays at 35000.
    auto script = dir.file("e.jsonl", "{\"frame\": 2, \"click\": \"Canvas/Bonus\"}\n"
                                      "{\"frame\": 3, \"key_held\": \"e\"}\n{\"frame\": 5, \"key_held\": \"t\"}\n"
                                      "{\"frame\": 6, \"key_held\": \"e\"}\n");
    struct Case {
        const char* option;
        int balance;
    };
    // The expected balance also names the preferences file, so the two cases need different
    // balances to start from separate, empty files.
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
    // The only run with a click: it earns 35000 and leaves it in the preferences file.
    run("run " + scene.string() + " --frames 2 --script " + script.string() + " --prefs " + prefs.string() +
        " --dump " + (dir.path / "first").string());
    ASSERT_EQ(last_exit, 0);
    // No script this time and the same preferences file, so the balance and the text checked below
    // can only come from what the first run saved.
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
    // Gives the button a key by inserting it after the type. If the scene's text no longer
    // contains the searched piece, replace throws and the test fails instead of running without
    // the key.
    scene_text.replace(scene_text.find(button), button.size(), button + "\"key\": \"b\", ");
    auto scene = dir.file("tecla.json", scene_text);
    // Held for five frames. A click for each of them would earn 175000 instead of 35000.
    auto script = dir.file("s.jsonl", "{\"frame\": 2, \"key_held\": \"b\", \"frames\": 5}\n");
    run("run " + scene.string() + " --frames 10 --script " + script.string() + " --prefs " +
        (dir.path / "p.db").string() + " --dump " + (dir.path / "d").string());
    ASSERT_EQ(last_exit, 0);
    EXPECT_EQ(Dump::last_of(dir.path / "d").state["preferences"]["Dinheiro"], 35000) << "one click for a key held down";
}

TEST_F(RunnerTest, ABadScriptStopsBeforeTheFirstFrame)
{
    // The first line is valid and the second has a misspelt action. Had the lines been carried out
    // as they were read, the click of frame 1 would have run and left a preferences file.
    auto script = dir.file("bad.jsonl", "{\"frame\": 1, \"click\": \"Canvas/Bonus\"}\n{\"frame\": 2, \"clik\": \"x\"}\n");
    const std::string out = run("run dinheiro --script " + script.string() + " --prefs " + (dir.path / "p.db").string());
    EXPECT_EQ(last_exit, 2);
    EXPECT_NE(out.find("bad.jsonl:2: expected one of key_down"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "p.db")) << "nothing ran";
}

// The button at the middle of the screen, as a player's pointer finds it.
const std::string pointer_scene = R"({"objects": [
  {"name": "DATA", "tag": "DATA", "components": [{"type": "DataGame"}]},
  {"name": "Canvas", "layer": "UI", "children": [
    {"name": "Dinheiro", "components": [{"type": "Text", "text": "?"}, {"type": "Dinheiro", "MoneyUI": "Canvas/Dinheiro"}]},
    {"name": "Bonus", "components": [{"type": "RectLayout", "size": [300, 100]}, {"type": "Image"}, {"type": "Button", "on_click": [
      {"target": "Canvas/Dinheiro", "component": "Dinheiro", "operation": "DINHEIROPOW"}]}]}]}]})";

TEST_F(RunnerTest, PointerEventsPressAButtonWhereItIsOnTheScreen)
{
    auto scene = dir.file("botao.json", pointer_scene);
    // In a 1280x720 window the 300x100 button covers x 490 to 790 and y 310 to 410, so the first
    // press and release both hit it. Next come a press outside released on the button, and a press
    // on it dragged to a corner, which earn nothing. The window of 800x600 given in frame 5 still
    // holds in frame 7, where no size is given: there the button covers x 250 to 550, and the
    // finger's 400,300 is its middle.
    auto script = dir.file("s.jsonl", R"({"frame": 2, "pointer_down": [640, 360]}
{"frame": 3, "pointer_up": [700, 390]}
{"frame": 4, "pointer_down": [20, 20]}
{"frame": 4, "pointer_up": [640, 360]}
{"frame": 5, "pointer_down": [400, 300], "window": [800, 600]}
{"frame": 5, "pointer_move": [10, 10]}
{"frame": 6, "pointer_up": [10, 10]}
{"frame": 7, "pointer_down": [400, 300], "pointer": 3}
{"frame": 7, "pointer_up": [400, 300], "pointer": 3}
)");
    run("run " + scene.string() + " --frames 8 --script " + script.string() + " --prefs " + (dir.path / "p.db").string() +
        " --dump " + (dir.path / "d").string());
    ASSERT_EQ(last_exit, 0);
    EXPECT_EQ(Dump::last_of(dir.path / "d").state["class_values"]["DataGame.Result"], 70000)
        << "two clicks: pressed and let go on the button (by the mouse, by a finger); not one pressed elsewhere, nor one "
           "dragged away before it was let go";
}

// A recording replays in the scene of its header, with its seed, and checks each state it holds.
TEST_F(RunnerTest, ARecordingReplaysInItsSceneAndSaysWhereItsStateDiverged)
{
    auto scene = dir.file("botao.json", pointer_scene);
    const std::string head = "{\"recording\": 1, \"scene\": \"" + scene.string() +
                             "\", \"seed\": 4, \"window\": [1280, 720]}\n{\"frame\": 1, \"dt\": 0.02}\n"
                             "{\"frame\": 2, \"pointer_down\": [640, 360], \"window\": [1280, 720]}\n"
                             "{\"frame\": 2, \"pointer_up\": [640, 360], \"window\": [1280, 720]}\n";
    auto good = dir.file("bom.jsonl", head + "{\"frame\": 5, \"state\": {\"balance\": 35000}}\n");
    // Neither --frames nor --seed is given: the recording sets both the length and the seed.
    run("run - --script " + good.string() + " --dump " + (dir.path / "d").string());
    ASSERT_EQ(last_exit, 0);
    const Dump dump = Dump::last_of(dir.path / "d");
    EXPECT_EQ(dump.state["frame"], 5) << "to its last frame";
    // Five frames of 0.02 s. The step is given once, at frame 1, and holds for the frames after
    // it.
    EXPECT_EQ(dump.state["time"], 0.1) << "at its own step";

    // The state at frame 3 is right and the one at frame 5 is wrong, since a single click cannot
    // earn 70000. The replay must pass the first and name the second.
    auto bad = dir.file("desvio.jsonl", head + "{\"frame\": 3, \"state\": {\"balance\": 35000}}\n"
                                               "{\"frame\": 5, \"state\": {\"balance\": 70000}}\n");
    // Three frames more than the recording has, to show that a divergence changes the exit code
    // but does not cut the run short.
    const std::string out = run("run - --script " + bad.string() + " --frames 8 --dump " + (dir.path / "d2").string());
    EXPECT_EQ(last_exit, 3);
    EXPECT_NE(out.find(bad.string() + ":6: the replay diverged by frame 5: balance: recorded 70000, replayed 35000"),
              std::string::npos)
        << out;
    EXPECT_EQ(Dump::last_of(dir.path / "d2").state["frame"], 8) << "the dump is written all the same";

    // A valid script without a recording's header. With "-" for the scene there is nothing to say
    // which scene to run, so it is refused.
    auto not_one = dir.file("roteiro.jsonl", "{\"frame\": 1, \"key_down\": \"e\"}\n");
    EXPECT_NE(run("run - --script " + not_one.string()).find("not a recording"), std::string::npos);
    EXPECT_EQ(last_exit, 2);
}

TEST_F(RunnerTest, ADamagedLineOfARecordingStopsTheReplayWithItsLineNumber)
{
    auto scene = dir.file("botao.json", pointer_scene);
    // The third line breaks off inside a string and has no line end, as when writing was
    // interrupted. The two whole lines before it are not replayed either.
    auto damaged = dir.file("gravacao.jsonl", "{\"recording\": 1, \"scene\": \"" + scene.string() +
                                                  "\", \"seed\": 4, \"window\": [1280, 720]}\n"
                                                  "{\"frame\": 1, \"dt\": 0.02}\n{\"frame\": 2, \"gamepad\": \"st");
    const std::string out = run("run - --script " + damaged.string() + " --dump " + (dir.path / "d").string());
    EXPECT_EQ(last_exit, 2);
    EXPECT_NE(out.find(damaged.string() + ":3: malformed JSON"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "d")) << "nothing ran";
}

TEST_F(RunnerTest, ABrokenSceneIsReportedAndNotRun)
{
    // MoneyUI must be an object's path or null, so the number fails. The message starts with the
    // place of the value inside the JSON, counted from 0.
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
    // A click on a missing object does not fail the run. A test that relies on a click has to
    // check its effect or the notes, not the exit code alone.
    ASSERT_EQ(last_exit, 0);
    auto notes = Dump::last_of(dir.path / "d").state["notes"];
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "frame 1 (script line 1): no object \"Canvas/Nada\"");
}

TEST_F(RunnerTest, TypeKeepsToTheFieldsCharacterLimit)
{
    auto scene = dir.file("campo.json", R"({"objects": [{"name": "Canvas", "children": [
        {"name": "Url", "components": [{"type": "InputField", "character_limit": 8}]}]}]})");
    auto script = dir.file("s.jsonl", "{\"frame\": 1, \"type\": \"Canvas/Url\", \"text\": \"http://peleç.png\"}\n");
    run("run " + scene.string() + " --frames 2 --script " + script.string() + " --prefs " + (dir.path / "p.db").string() +
        " --dump " + (dir.path / "d").string());
    ASSERT_EQ(last_exit, 0);
    EXPECT_EQ(Dump::last_of(dir.path / "d").field("Canvas/Url", "InputField", "text"), "http://p");
}

// The dump's shape as docs/headless.md gives it: every documented key at every level,
// and nothing else, with the kind of value each one holds.
TEST_F(RunnerTest, TheDumpHasItsDocumentedShape)
{
    auto scene = dir.file("so_dinheiro.json", money_scene);
    // Three frames with a dump at frame 1 give two dumps, that one and the one at the end.
    run("run " + scene.string() + " --frames 3 --dump-at 1 --seed 1 --prefs " + (dir.path / "p.db").string() +
        " --dump " + (dir.path / "d").string());
    ASSERT_EQ(last_exit, 0);
    const nlohmann::json all = nlohmann::json::parse(read_file(dir.path / "d"));
    using Kind = nlohmann::json::value_t;
    using Shape = std::map<std::string, std::vector<Kind>>;
    // Compares the key lists as wholes, which works because both the JSON object and the Shape map
    // go through their keys in sorted order. A missing key is skipped in the loop and reported by
    // the last comparison, which also catches an undocumented one. The ASSERT leaves only the
    // lambda, so the caller carries on.
    const auto expect_shape = [](const nlohmann::json& j, const Shape& shape, const std::string& what) {
        ASSERT_TRUE(j.is_object()) << what;
        std::vector<std::string> keys, documented;
        for (auto& item : j.items())
            keys.push_back(item.key());
        for (auto& [key, kinds] : shape) {
            documented.push_back(key);
            if (j.contains(key)) {
                EXPECT_NE(std::find(kinds.begin(), kinds.end(), j[key].type()), kinds.end()) << what << "." << key;
            }
        }
        EXPECT_EQ(keys, documented) << what;
    };
    // The parser gives whole numbers without a minus sign a kind of their own, so a numeric field
    // may come as any of the three.
    const std::vector<Kind> number = {Kind::number_integer, Kind::number_unsigned, Kind::number_float};
    expect_shape(all, {{"scene", {Kind::string}}, {"frames", number}, {"dt", number}, {"seed", number}, {"dumps", {Kind::array}}},
                 "the file");
    // Fatal, because both dumps are indexed at the end of the test.
    ASSERT_EQ(all["dumps"].size(), 2u);
    for (const auto& d : all["dumps"]) {
        expect_shape(d, {{"frame", number}, {"time", number}, {"scene", {Kind::string}}, {"objects", {Kind::array}},
                         {"class_values", {Kind::object}}, {"preferences", {Kind::object}}, {"log", {Kind::array}},
                         {"notes", {Kind::array}}},
                     "a dump");
        // With no objects the loops below would check nothing and still pass.
        ASSERT_FALSE(d["objects"].empty());
        for (const auto& o : d["objects"]) {
            expect_shape(o, {{"path", {Kind::string}}, {"active", {Kind::boolean}}, {"active_in_hierarchy", {Kind::boolean}},
                             {"tag", {Kind::string}}, {"layer", number}, {"position", {Kind::array}},
                             {"rotation", {Kind::array}}, {"components", {Kind::array}}},
                         "an object");
            // The contents of "fields" are not compared, only that it is an object, as they depend
            // on the component's type.
            for (const auto& c : o["components"])
                expect_shape(c, {{"type", {Kind::string}}, {"enabled", {Kind::boolean}}, {"fields", {Kind::object}}},
                             "a component");
        }
    }
    EXPECT_EQ(all["dumps"][0]["frame"], 1);
    EXPECT_EQ(all["dumps"][1]["frame"], 3);
}

TEST_F(RunnerTest, CheckAndHelpAnswerAsDocumented)
{
    const std::string help = run("--help");
    EXPECT_EQ(last_exit, 0);
    for (const char* word : {"play", "run SCENE", "check FILE", "--dump-at", "--seed", "--script"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    auto good = dir.file("good.json", money_scene);
    // The key "nome" is not one an object may have, and that counts as an error, not a warning.
    auto bad = dir.file("bad.json", "{\"objects\": [{\"name\": \"A\", \"nome\": 1}]}");
    // One call with both files: the bad one decides the exit code, and the good one still gets its
    // "ok".
    const std::string out = run("check " + good.string() + " " + bad.string());
    EXPECT_EQ(last_exit, 1);
    EXPECT_NE(out.find(good.string() + ": ok"), std::string::npos) << out;
    EXPECT_NE(out.find("/objects/0/nome: unknown key of an object"), std::string::npos) << out;
}

}
