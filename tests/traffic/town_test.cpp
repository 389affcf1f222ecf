// The traffic as a player or a scene author meets it: scenes run by the headless
// runner and files checked by `avenida check`.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

using namespace av::test;
using nlohmann::json;

namespace {

// The scenes made for the tests lie under this folder; the shipped content is reached through
// TRAFFIC_SOURCE_ROOT instead.
const std::string here = TRAFFIC_TEST_DIR;

class TownTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so logs, dumps, prefs and written scenes
    // start from an empty folder every time.
    TempDir dir;
    // Adds the log option itself, so the arguments must not hold one. The content checks call
    // run_avenida directly and go without it.
    RunResult run(const std::string& args)
    {
        return run_avenida(args + " --log " + (dir.path / "avenida.log").string());
    }
    // Returns the first component of the given type, or null when the object has none. The pointer
    // leads into the json passed in, so that json must outlive it.
    static const json* component(const json& object, const std::string& type)
    {
        for (auto& c : object["components"])
            if (c["type"] == type)
                return &c;
        return nullptr;
    }
    // Leaves out objects that are switched off themselves or through a parent, so the counts below
    // cover only cars present in the scene. The pointers lead into the dump and keep its order.
    static std::vector<const json*> tagged(const json& dump, const std::string& tag)
    {
        std::vector<const json*> out;
        for (auto& o : dump["objects"])
            if (o["tag"] == tag && o["active_in_hierarchy"] == true)
                out.push_back(&o);
        return out;
    }
    // Picks the log lines in the form a caught failure takes, such as "TrafficLights.ChargeStatus
    // failed: missing GameObject reference (Cruzamento)". Tests compare the result with an empty
    // list, so a mismatch prints the messages themselves.
    static std::vector<std::string> failures(const json& dump)
    {
        std::vector<std::string> out;
        for (auto& line : dump["log"])
            if (line.get<std::string>().find(" failed: ") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

// One car (the cap of the crossing's controller) spawns south of a crossing whose
// light for it is red for the first 30 s, one dump a second.
TEST_F(TownTest, ACarStopsBeforeARedLightsBoxAndDrivesOnWhenItTurnsGreen)
{
    // The loop lists frames 60, 120 and so on up to 2640, which makes 44 dumps. The 45th that the
    // size check below expects is the state at the end of the run, after 45 s.
    std::string at;
    for (int frame = 60; frame < 2700; frame += 60)
        at += (at.empty() ? "" : ",") + std::to_string(frame);
    const auto dump_file = dir.path / "dump.json";
    auto r = run("run " + here + "/cenas/cruzamento.json --seconds 45 --seed 1 --prefs " + (dir.path / "p.db").string() +
                 " --dump " + dump_file.string() + " --dump-at " + at);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const json dumps = json::parse(read_file(dump_file))["dumps"];
    ASSERT_EQ(dumps.size(), 45u);

    // One row per dump. While no car exists, the row keeps its defaults, so a z of 0 means a
    // position only when car is true.
    struct Second {
        bool car = false;
        float z = 0, velocity = 0; // the car's position along the road, its speed in km/h
        std::string heading;       // its LookAt
        bool red = false;          // the light of its approach: red lamp on, stop box enabled
    };
    std::vector<Second> s;
    for (const json& d : dumps) {
        Second x;
        const Dump dump{d};
        const auto cars = tagged(d, "AI");
        EXPECT_LE(cars.size(), 1u) << "the cap holds at one car here";
        if (!cars.empty()) {
            x.car = true;
            x.z = (*cars[0])["position"][2];
            const json& v = (*component(*cars[0], "AIVehicle"))["fields"];
            x.velocity = v["velocity"];
            x.heading = v["LookAt"];
        }
        // The box is what stops the cars and the lamp is what the player sees. They are read
        // separately and must agree in every dump, including the one taken as the light changes.
        const bool box = (*component(*dump.object("Cruzamento/Sul/Caixa"), "BoxCollider"))["enabled"];
        const bool lamp = (*dump.object("Cruzamento/Sul/Vermelho"))["active"];
        EXPECT_EQ(box, lamp);
        x.red = box;
        s.push_back(x);
        EXPECT_EQ(failures(d), std::vector<std::string>{});
    }
    // s[i] is the state after i + 1 seconds.
    ASSERT_TRUE(s[14].car) << "spawned within the first 15 s";
    // Indexes 0 to 28 are seconds 1 to 29. Index 29, the dump at 30 s, is left out of both loops
    // because the light changes at that very moment.
    for (int i = 0; i < 29; ++i)
        EXPECT_TRUE(s[i].red) << i + 1 << " s";
    for (int i = 30; i < 45; ++i)
        EXPECT_FALSE(s[i].red) << i + 1 << " s";

    // Standing before the box (at z = -9.7) with its front, the sensor 2.4 m ahead of its
    // centre, and within the 4 m that its rays reach.
    for (int i = 19; i < 29; ++i) {
        // These are seconds 20 to 29: late enough for the car to have come to rest, and still
        // before the light changes.
        SCOPED_TRACE(i + 1);
        EXPECT_LT(s[i].velocity, 1e-3f) << "braking at 1/60 s a frame nears 0 without reaching it";
        // Each position is compared with the one at 29 s, so a car creeping forward fails even if
        // its speed looks like zero.
        EXPECT_NEAR(s[i].z, s[28].z, 1e-4f);
        // With the front 2.4 m ahead of the centre, this and the next line put the centre between
        // z = -16.1 and z = -12.1.
        EXPECT_LT(s[i].z + 2.4f, -9.7f);
        EXPECT_GT(s[i].z + 2.4f, -9.7f - 4.0f);
    }
    // On green it drives on, through the crossing and along the chain.
    EXPECT_GT(s[31].velocity, 5.0f);
    // Index 33 is 34 s, four seconds into green. The car waited behind z = -12.1, so it has
    // covered more than 12 m by then.
    EXPECT_GT(s[33].z, 0.0f);
    EXPECT_EQ(s[44].heading, "Vias/Longe");
    EXPECT_GT(s[44].z, 50.0f);
}

// The shipped town: the same seed gives the same run, on one thread or on several;
// once the player starts from the dealer with the car everyone owns, cars spawn round
// it, drive and are removed, and nothing fails.
TEST_F(TownTest, TheTownLivesAndRunsTheSameForTheSameSeed)
{
    const auto script = dir.file("comecar.jsonl", R"({"frame": 3, "click": "Garagem/Começar"})");
    // The runs differ only in thread count and dump name. They share one prefs file, so the second
    // starts with whatever the first left there and must still give the same dump.
    for (const auto& [name, threads] : {std::pair{"a.json", "1"}, std::pair{"b.json", "4"}}) {
        auto r = run("run cidade --seconds 60 --seed 3 --threads " + std::string(threads) + " --prefs " +
                     (dir.path / "p.db").string() + " --script " + script.string() + " --dump " +
                     (dir.path / name).string() + " --dump-at 1800");
        ASSERT_EQ(r.exit_code, 0) << r.output;
    }
    const std::string a = read_file(dir.path / "a.json");
    // Compares the whole text, so a single differing digit in one position fails the test. It is
    // an ASSERT because the checks below read only the first dump and speak for both runs only if
    // they are equal.
    ASSERT_EQ(a, read_file(dir.path / "b.json"));
    const json dumps = json::parse(a)["dumps"];
    // Covers the dump asked for at frame 1800, halfway through, and the one from the end of the
    // run.
    for (const json& d : dumps) {
        SCOPED_TRACE(d["frame"].dump());
        const auto cars = tagged(d, "AI");
        EXPECT_GE(cars.size(), 20u);
        // Each comparison adds 0 or 1, so this counts the cars faster than 5 km/h; cars waiting at
        // lights or in a queue are allowed for.
        int moving = 0;
        for (const json* c : cars)
            moving += (*component(*c, "AIVehicle"))["fields"]["velocity"].get<float>() > 5.0f;
        // The division rounds down: with 20 or 21 cars the bound is 10, so at least 11 must be
        // moving.
        EXPECT_GT(moving, static_cast<int>(cars.size()) / 2);
        EXPECT_EQ(failures(d), std::vector<std::string>{});
    }
}

TEST_F(TownTest, TheShippedTrafficContentChecksCleanly)
{
    const std::string content = std::string(TRAFFIC_SOURCE_ROOT) + "/content/";
    // Two scenes here and four templates in the loop make the six files that the line count at the
    // end relies on.
    std::string files = here + "/cenas/cruzamento.json " + content + "scenes/cidade.json";
    for (const char* t : {"trafego_sedan", "trafego_hatch", "trafego_picape", "trafego_semaforo"})
        files += " " + content + "templates/" + t + ".json";
    auto r = run_avenida("check " + files);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
    // One line of output per file and nothing else. A file added to the list above raises this
    // number.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 6) << r.output;
}

TEST_F(TownTest, TheContentChecksWarnOfTrafficThatCannotWorkAndNameTheObject)
{
    // Each object breaks particular rules and keeps the others, so that each warning has one
    // cause. Sozinho has a next waypoint but no controller above it, while Ponto has the
    // controller but no next waypoint. Entry 0 of Visivel's nextWaypoint and entry 0 of
    // vehiclesToInstantiate are valid and must draw no warning.
    auto scene = dir.file("ruim.json", R"({"objects": [
  {"name": "Vias", "children": [
    {"name": "Fim", "layer": "Ignore Raycast", "components": [{"type": "BoxCollider", "is_trigger": true}, {"type": "AIWaypoint"}]},
    {"name": "Visivel", "components": [{"type": "BoxCollider", "is_trigger": true}, {"type": "AIWaypoint", "nextWaypoint": ["Vias/Fim", "Sozinho", null]}]}
  ]},
  {"name": "Sozinho", "layer": "Ignore Raycast", "components": [{"type": "AIInstantiate", "nextWaypoint": "Vias/Fim"}]},
  {"name": "Trafego", "components": [{"type": "AIController", "vehiclesToInstantiate": [
      {"vehiclePrefab": "trafego_sedan", "chanceInstantiate": 5},
      {"chanceInstantiate": 3},
      {"vehiclePrefab": "trafego_semaforo", "chanceInstantiate": 2}]}],
   "children": [{"name": "Ponto", "components": [{"type": "AIInstantiate"}]}]},
  {"name": "Cruzamento", "components": [{"type": "TrafficLights", "trafficLights": [
      {"collider": "Cruzamento/Caixa", "green": "Cruzamento/Verde"},
      {"red": "Cruzamento/Verde"}]}],
   "children": [{"name": "Caixa", "layer": "Ignore Raycast", "components": [{"type": "BoxCollider", "is_trigger": true}]},
                {"name": "Verde"}]}
]})");
    auto r = run_avenida("check " + scene.string());
    EXPECT_EQ(r.exit_code, 0) << "warnings do not fail the check";
    const std::string f = scene.string() + ": warning: ";
    // The order counts as well as the text: Trafego/Ponto is reported before its parent Trafego,
    // although the scene names the parent first.
    const std::vector<std::string> expected = {
        f + "Vias/Fim: a waypoint with an empty nextWaypoint list: a car that reaches it keeps heading for it",
        f + "Vias/Visivel: nextWaypoint[1] \"Sozinho\" has no AIWaypoint",
        f + "Vias/Visivel: nextWaypoint[2] is empty",
        f + "Vias/Visivel: the trigger volume of this waypoint is not on the \"Ignore Raycast\" layer: the cars' sensor rays stop at it",
        f + "Sozinho: a spawn point with no AIController on its parent or above: it creates nothing",
        f + "Trafego/Ponto: a spawn point without nextWaypoint: its cars drive straight on",
        f + "Trafego: vehiclesToInstantiate[1] has no template: drawing it ends the spawn point's routine",
        f + "Trafego: vehiclesToInstantiate[2]: template \"trafego_semaforo\" has no AIVehicle on its root: drawing it ends the spawn point's routine",
        f + "Cruzamento: trafficLights[0] has no red lamp: the cycle ends at this light",
        f + "Cruzamento/Caixa: the stop box of \"Cruzamento\" trafficLights[0] is on the \"Ignore Raycast\" layer: cars drive through the red light",
        f + "Cruzamento: trafficLights[1] has no green lamp: the cycle ends at this light",
        f + "Cruzamento: trafficLights[1] has no stop box: the cycle ends at this light",
    };
    // Keeps only the warning lines, in output order, so the closing ok line does not disturb the
    // comparison.
    std::vector<std::string> lines;
    std::istringstream out(r.output);
    for (std::string line; std::getline(out, line);)
        if (line.find(": warning: ") != std::string::npos)
            lines.push_back(line);
    EXPECT_EQ(lines, expected) << r.output;
    // A file with warnings is still reported as ok, which matches the exit code of 0.
    EXPECT_NE(r.output.find(scene.string() + ": ok"), std::string::npos);
}

// A car template's sensor: it needs the horn's sound source, and it must lie outside
// the car's own solid colliders (triggers and wheels do not count). The template is
// checked where the game finds templates, in a content folder of its own.
TEST_F(TownTest, TheContentChecksLookAtACarsSensor)
{
    std::filesystem::create_directories(dir.path / "templates");
    // The variable belongs to the whole test process, so it stays in force for every case until it
    // is removed at the end.
    setenv("AVENIDA_CONTENT", dir.path.c_str(), 1);
    struct Case {
        const char* name;
        const char* collider;
        const char* sensor; // position; "" for no sensor reference
        bool horn;
        const char* tag;
        std::vector<std::string> warnings;
    };
    const std::string inside = "Carro/Sensor: the sensor origin lies inside the car's own collider on \"Carro\": place it ahead of the car";
    const std::string deaf = "Carro/Sensor: the sensor object of \"Carro\" has no AudioSource: the car has no horn and is never removed";
    // The sensor mostly sits at height 0.6 and z = 2.2. A box 4 long ends at z = 2, or at 3 with
    // its centre moved by 1, which then swallows the sensor. From the origin the sensor is about
    // 2.28 away, inside a sphere of 2.5 but outside one of 2. The capsule along z reaches past it,
    // while the one along y is only 0.9 thick there.
    const std::vector<Case> cases = {
        {"ahead of a box", R"({"type": "BoxCollider", "center": [0, 0.75, 0], "size": [2, 1.5, 4]})", "[0, 0.6, 2.2]", true, "AI", {}},
        {"inside a box", R"({"type": "BoxCollider", "center": [0, 0.75, 0], "size": [2, 1.5, 4]})", "[0, 0.6, 1.9]", true, "AI", {inside}},
        {"inside a box's offset centre", R"({"type": "BoxCollider", "center": [0, 0.75, 1], "size": [2, 1.5, 4]})", "[0, 0.6, 2.2]", true, "AI", {inside}},
        {"inside a trigger", R"({"type": "BoxCollider", "is_trigger": true, "size": [6, 6, 6]})", "[0, 0.6, 2.2]", true, "AI", {}},
        {"inside a sphere", R"({"type": "SphereCollider", "radius": 2.5})", "[0, 0.6, 2.2]", true, "AI", {inside}},
        {"ahead of a sphere", R"({"type": "SphereCollider", "radius": 2})", "[0, 0.6, 2.2]", true, "AI", {}},
        {"inside a capsule along z", R"({"type": "CapsuleCollider", "radius": 0.9, "height": 5, "direction": 2})", "[0, 0.6, 2.2]", true, "AI", {inside}},
        {"beside a capsule along y", R"({"type": "CapsuleCollider", "radius": 0.9, "height": 5, "direction": 1})", "[0, 0.6, 2.2]", true, "AI", {}},
        {"no horn", R"({"type": "BoxCollider", "size": [2, 1.5, 4]})", "[0, 0.6, 2.2]", false, "AI", {deaf}},
        {"no sensor", R"({"type": "BoxCollider", "size": [2, 1.5, 4]})", "", true, "AI",
         {"Carro: AIVehicle.sensorStartPosition is empty: the car never senses, steers or is removed"}},
        {"not tagged AI", R"({"type": "BoxCollider", "size": [2, 1.5, 4]})", "[0, 0.6, 2.2]", true, "Untagged",
         {"Carro: an AIVehicle on an object not tagged \"AI\": waypoints do not hand it on and the traffic count misses it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a reference the child object is still written, and it needs a valid position; z
        // = 3 is clear of the box, so only the empty reference can draw a warning.
        const std::string sensor = *c.sensor ? c.sensor : "[0, 0, 3]";
        // The collider goes on the root beside AIVehicle, and the sensor is a child. Without a
        // horn the child's component list is simply empty.
        const std::string text = std::string(R"({"object": {"name": "Carro", "tag": ")") + c.tag +
                                 R"(", "components": [)" + c.collider +
                                 R"(, {"type": "AIVehicle", "maxVelocity": 40, "sensorStartPosition": )" +
                                 (*c.sensor ? "\"Carro/Sensor\"" : "null") + R"(}], "children": [{"name": "Sensor", "position": )" +
                                 sensor + R"(, "components": [)" + (c.horn ? R"({"type": "AudioSource"})" : "") + "]}]}}";
        // Every case overwrites the same file, so the path and the expected prefix stay the same
        // throughout.
        auto file = dir.file("templates/carro.json", text);
        auto r = run_avenida("check " + file.string());
        EXPECT_NE(r.output.find(file.string() + ": ok"), std::string::npos) << r.output;
        std::vector<std::string> lines, expected;
        // Warnings for a template name it by its path within the content folder, while the ok line
        // repeats the path given on the command line.
        for (auto& w : c.warnings)
            expected.push_back("content/templates/carro.json: warning: " + w);
        std::istringstream out(r.output);
        for (std::string line; std::getline(out, line);)
            if (line.find(": warning: ") != std::string::npos)
                lines.push_back(line);
        EXPECT_EQ(lines, expected) << r.output;
    }
    // Lets later tests in this process find the usual content again. The loop uses only EXPECT,
    // which does not return early, so a failed case still gets here; an ASSERT above would skip
    // it.
    unsetenv("AVENIDA_CONTENT");
}

}
