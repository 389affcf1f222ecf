// The town as a new player meets it: it opens on the car dealer, the bonus buys car 1,
// the start button puts that car on the street with the driving HUD, whose buttons
// work the car's doors; and the demo route leads through the mail job.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace av::test;
using nlohmann::json;

namespace {

class TownFlowTest : public ::testing::Test {
protected:
    TempDir dir;

    // Runs the town with these script lines and returns the dumps of the frames asked for.
    std::vector<Dump> run(const std::string& script, int frames, const std::string& at)
    {
        const auto file = dir.file("script.jsonl", script);
        const auto dump = dir.path / "dump.json";
        auto r = run_avenida("run cidade --frames " + std::to_string(frames) + " --locale pt_BR --script " +
                             file.string() + " --prefs " + (dir.path / "p.db").string() + " --log " +
                             (dir.path / "log.txt").string() + " --dump " + dump.string() + " --dump-at " + at);
        EXPECT_EQ(r.exit_code, 0) << r.output;
        const json all = json::parse(read_file(dump));
        std::vector<Dump> out;
        for (const json& d : all["dumps"])
            out.push_back(Dump{d});
        return out;
    }
    static bool active(const Dump& d, const std::string& path) { return d.object(path)->at("active_in_hierarchy"); }
    // A script line that puts the car on the ground at a position of the town's dump.
    static std::string teleport(int frame, const std::string& car, const json& at)
    {
        std::ostringstream line;
        line << R"({"frame": )" << frame << R"(, "teleport": ")" << car << R"(", "position": [)" << at[0].get<float>()
             << ", 0.1, " << at[2].get<float>() << "]}\n";
        return line.str();
    }
    // The script lines of a player who takes the bonus, buys car 1 with it and starts.
    static constexpr const char* buy_car_one = R"({"frame": 5, "click": "Garagem/Bonus"}
{"frame": 6, "click": "Garagem/Proximo"}
{"frame": 8, "click": "Garagem/Comprar"}
{"frame": 12, "click": "Garagem/Começar"}
)";
    static std::vector<std::string> failures(const Dump& d)
    {
        std::vector<std::string> out;
        for (auto& line : d.state["log"])
            if (line.get<std::string>().find(" failed: ") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST_F(TownFlowTest, TheBonusBuysCarOneAndStartingPutsItOnTheStreetWithTheHud)
{
    const auto d = run(std::string(buy_car_one) + R"({"frame": 19, "click": "HUD/BotaoCarro"}
{"frame": 20, "click": "HUD/PainelCarro/Portas/PORTADIREITO"}
{"frame": 20, "click": "HUD/PainelCarro/Portas/PortaMala"}
{"frame": 21, "click": "HUD/PainelCarro/Portas/PortaMala"})",
                       200, "1,11,200");
    ASSERT_EQ(d.size(), 3u);
    {
        SCOPED_TRACE("at load: the dealer, no car, no HUD, no traffic");
        EXPECT_TRUE(active(d[0], "Garagem"));
        EXPECT_TRUE(active(d[0], "Vitrine/Vitrine00"));
        EXPECT_FALSE(active(d[0], "HUD"));
        EXPECT_FALSE(active(d[0], "Trafego"));
        for (int k = 0; k < 16; ++k) {
            char path[32];
            std::snprintf(path, sizeof path, "Carros/Carro%02d", k);
            EXPECT_FALSE(active(d[0], path)) << path;
            EXPECT_EQ(d[0].object(path)->at("tag"), "Player") << path;
        }
    }
    {
        SCOPED_TRACE("bought: car 1 on show, owned, the bonus less its price");
        EXPECT_EQ(d[1].state["class_values"]["DataGame.Carro1Float"], 1);
        EXPECT_EQ(d[1].state["class_values"]["DataGame.Result"], 35000 - 15000);
        EXPECT_TRUE(active(d[1], "Vitrine/Vitrine01"));
        EXPECT_FALSE(active(d[1], "Vitrine/Vitrine00"));
    }
    const Dump& end = d[2];
    {
        SCOPED_TRACE("started: car 1 drives, the dealer's canvas is gone, the HUD shows the balance");
        EXPECT_FALSE(active(end, "Garagem"));
        EXPECT_TRUE(active(end, "Carros/Carro01"));
        EXPECT_FALSE(active(end, "Carros/Carro00"));
        EXPECT_TRUE(active(end, "HUD"));
        EXPECT_TRUE(active(end, "Trafego")) << "the car's culling switches the traffic on";
        EXPECT_TRUE(active(end, "HUD/PainelCarro/Ajustes/Aplicar01"));
        EXPECT_FALSE(active(end, "HUD/PainelCarro/Ajustes/Aplicar00"));
        EXPECT_EQ(end.field("HUD/Dinheiro", "Text", "text"), "R$\u00a020.000");
    }
    {
        SCOPED_TRACE("the Carro panel's buttons reach the car that drives");
        // Open, the front door turns 70 degrees outward from the car's heading; the
        // trunk, clicked twice, stays shut.
        const float car = end.object("Carros/Carro01")->at("rotation")[1];
        const float door = end.object("Carros/Carro01/PortaDianteiraDireita")->at("rotation")[1];
        EXPECT_NEAR(std::remainder(car - door, 360.0f), 70.0f, 8.0f);
        EXPECT_EQ(end.field("Carros/Carro01", "PORTADIREITA", "isOpened"), true);
        EXPECT_EQ(end.field("Carros/Carro01", "PortaMalaUno", "isOpened"), false);
        EXPECT_EQ(end.field("Carros/Carro00", "PORTADIREITA", "isOpened"), false);
    }
    EXPECT_EQ(failures(end), std::vector<std::string>{});
}

// Escape while driving stops the game's clock under the pause panel; the panel
// chooses the quality (its button lit), shows the controls, resumes, and leads to
// the menu with the clock running again.
TEST_F(TownFlowTest, EscapePausesTheDrivingAndThePanelChoosesTheQualityAndLeadsToTheMenu)
{
    const auto d = run(R"({"frame": 3, "click": "Garagem/Começar"}
{"frame": 5, "key_down": "w"}
{"frame": 30, "key_held": "escape"}
{"frame": 40, "click": "HUD/Pausa/Painel/Principal/Qualidade/Baixa"}
{"frame": 45, "key_held": "f1"}
{"frame": 50, "key_held": "escape"}
{"frame": 61, "key_held": "escape"}
{"frame": 70, "click": "HUD/BotaoPausa"}
{"frame": 75, "click": "HUD/Pausa/Painel/Principal/MenuPrincipal"})",
                       80, "31,46,51,60,62,71");
    ASSERT_EQ(d.size(), 7u);
    auto scale = [](const Dump& x) { return x.state["class_values"]["Time.timeScale"].get<float>(); };
    auto car = [](const Dump& x) { return x.object("Carros/Carro00")->at("position"); };
    const Dump &paused = d[0], &controls = d[1], &back = d[2], &still = d[3], &resumed = d[4], &again = d[5];
    EXPECT_EQ(scale(paused), 0.0f);
    EXPECT_TRUE(active(paused, "HUD/Pausa/Painel/Principal"));
    EXPECT_EQ(still.state["time"], paused.state["time"]) << "no game time passes in the pause";
    EXPECT_EQ(car(still), car(paused)) << "the car stands although the throttle is held";
    EXPECT_EQ(still.state["class_values"]["QualitySettings.level"], 0);
    const json lit = still.field("HUD/Pausa/Painel/Principal/Qualidade/Baixa", "Image", "color");
    const json dark = still.field("HUD/Pausa/Painel/Principal/Qualidade/Alta", "Image", "color");
    EXPECT_NE(lit, dark) << "the active level's button is highlighted";
    EXPECT_TRUE(active(controls, "HUD/Pausa/Painel/Controles"));
    EXPECT_FALSE(active(controls, "HUD/Pausa/Painel/Principal"));
    EXPECT_TRUE(active(back, "HUD/Pausa/Painel/Principal")) << "Escape leaves the controls for the main page";
    EXPECT_EQ(scale(back), 0.0f);
    EXPECT_EQ(scale(resumed), 1.0f);
    EXPECT_FALSE(active(resumed, "HUD/Pausa/Painel"));
    EXPECT_GT(resumed.state["time"].get<double>(), still.state["time"].get<double>());
    EXPECT_EQ(scale(again), 0.0f) << "the HUD's pause button";
    const Dump& end = d[6];
    EXPECT_EQ(end.state["scene"], "menu") << "no job runs: the menu at once";
    EXPECT_EQ(scale(end), 1.0f);
    EXPECT_EQ(failures(end), std::vector<std::string>{});
}

// Asking for the menu while a job runs asks first; "Não" goes back to the pause.
TEST_F(TownFlowTest, TheMenuAsksFirstWhileAJobRuns)
{
    const Dump town = run("# the town as it loads", 1, "1")[0];
    const auto d = run(R"({"frame": 3, "click": "Garagem/Começar"}
)" + teleport(3, "Carros/Carro00", town.object("Zonas/Correios")->at("position")) +
                           R"({"frame": 8, "click": "HUD/Trabalhos/IniciarCorreios"}
{"frame": 10, "key_held": "escape"}
{"frame": 12, "click": "HUD/Pausa/Painel/Principal/MenuPrincipal"}
{"frame": 14, "click": "HUD/Pausa/Painel/Confirmacao/Nao"}
{"frame": 16, "click": "HUD/Pausa/Painel/Principal/MenuPrincipal"}
{"frame": 18, "click": "HUD/Pausa/Painel/Confirmacao/Sim"})",
                       22, "13,15");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(active(d[0], "HUD/Pausa/Painel/Confirmacao"));
    EXPECT_EQ(d[0].state["scene"], "cidade");
    EXPECT_TRUE(active(d[1], "HUD/Pausa/Painel/Principal"));
    EXPECT_EQ(d[2].state["scene"], "menu");
    EXPECT_EQ(d[2].state["class_values"]["Time.timeScale"], 1);
}

// Without the money, the dealer says so under the price, and the line goes away by
// itself after four seconds.
TEST_F(TownFlowTest, TheNotEnoughMoneyLineHidesItself)
{
    const auto d = run(R"({"frame": 6, "click": "Garagem/Proximo"}
{"frame": 8, "click": "Garagem/Comprar"})",
                       260, "10,245");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(active(d[0], "Garagem/SemDinheiro/Aviso01"));
    EXPECT_TRUE(active(d[1], "Garagem/SemDinheiro/Aviso01"));
    EXPECT_FALSE(active(d[2], "Garagem/SemDinheiro/Aviso01"));
}

// Trees and lamp posts are on only round the car: they come on where it goes and go
// off where it left.
TEST_F(TownFlowTest, TheStreetPropsFollowTheCar)
{
    const auto d = run(R"({"frame": 3, "click": "Garagem/Começar"}
{"frame": 10, "teleport": "Carros/Carro00", "position": [-850, 0.1, -850]})",
                       20, "5");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_TRUE(active(d[0], "Enfeites/Q10_9"));
    EXPECT_FALSE(active(d[0], "Enfeites/Q0_0"));
    EXPECT_FALSE(active(d[1], "Enfeites/Q10_9"));
    EXPECT_TRUE(active(d[1], "Enfeites/Q0_0"));
}


// Past the outer streets the ground ends: a car driven flat out at any edge is held
// by the wall round it, upright and on the ground, instead of falling off the world.
TEST_F(TownFlowTest, TheTownsEdgeHoldsACarDrivenAtIt)
{
    struct Edge { const char* name; float x, z, heading; };
    for (const Edge e : {Edge{"north", 50, 900, 0}, Edge{"east", 900, 50, 90}, Edge{"south", 50, -900, 180},
                         Edge{"west", -900, 50, 270}}) {
        SCOPED_TRACE(e.name);
        std::ostringstream script;
        script << R"({"frame": 3, "click": "Garagem/Começar"})" << '\n'
               << R"({"frame": 10, "teleport": "Carros/Carro00", "position": [)" << e.x << ", 0.1, " << e.z
               << R"(], "rotation": [0, )" << e.heading << ", 0]}\n"
               << R"({"frame": 11, "key_down": "w"})" << '\n';
        const auto d = run(script.str(), 1200, "1200");
        const json& p = d.back().object("Carros/Carro00")->at("position");
        EXPECT_GT(p[1].get<float>(), -0.5f) << p;
        EXPECT_LT(std::hypot(p[0].get<float>(), p[2].get<float>()), 1050.0f) << p;
        EXPECT_GT(std::hypot(p[0].get<float>(), p[2].get<float>()), 1000.0f) << "the car reached the wall: " << p;
    }
}

// The autopilot's route, followed point by point with the car carried along: each
// zone shows its button while the car stands in it, and the delivery pays.
TEST_F(TownFlowTest, TheDemoRouteLeadsIntoTheMailZoneAndOnToItsDestination)
{
    const Dump town = run("# the town as it loads", 1, "1")[0];
    std::ostringstream script;
    int frame = 3;
    script << R"({"frame": 3, "click": "Garagem/Começar"})" << "\n";
    auto follow = [&](const std::string& leg) {
        std::vector<std::string> points;
        for (auto& o : town.state["objects"]) {
            const std::string path = o["path"];
            if (path.rfind("RotaDemo/" + leg + "/", 0) == 0)
                points.push_back(path);
        }
        EXPECT_GE(points.size(), 2u) << leg;
        for (auto& p : points) {
            script << teleport(frame, "Carros/Carro00", town.object(p)->at("position"));
            frame += 10;
        }
        return frame - 1;
    };
    const int in_zone = follow("Ida");
    script << R"({"frame": )" << in_zone + 1 << R"(, "click": "HUD/Trabalhos/IniciarCorreios"})" << "\n";
    frame += 5;
    const int at_destination = follow("Entrega");
    script << R"({"frame": )" << at_destination + 1 << R"(, "click": "HUD/Trabalhos/PointCorreios/Entregar"})" << "\n";
    const auto d = run(script.str(), at_destination + 5,
                       std::to_string(in_zone) + "," + std::to_string(at_destination));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(active(d[0], "HUD/Trabalhos/IniciarCorreios"));
    EXPECT_EQ(d[0].field("HUD/Contagem/Pronto/Dica", "Text", "text"), "Dirija até uma vaga amarela para trabalhar");
    EXPECT_TRUE(active(d[1], "HUD/Trabalhos/PointCorreios/Entregar"));
    EXPECT_TRUE(active(d[1], "Trabalhos/CarroCorreios"));
    EXPECT_EQ(d[1].field("HUD/Contagem/Pronto/Dica", "Text", "text"), "Entrega em andamento: siga até a vaga verde");
    EXPECT_EQ(d[2].state["class_values"]["DataGame.Result"], 1500);
    EXPECT_FALSE(active(d[2], "HUD/Trabalhos/PointCorreios"));
    EXPECT_TRUE(active(d[2], "HUD/AvisoPagamento/Texto"));
    EXPECT_EQ(d[2].field("HUD/AvisoPagamento/Texto", "Text", "text"), "+R$\u00a01.500");
}

// Whichever car the player starts with carries the jobs' equipment: with car 1 the
// delivery man's backpack and parcel ride on it, and while that job runs another
// job's accept button is greyed.
TEST_F(TownFlowTest, TheJobsEquipmentRidesOnTheCarThePlayerStarted)
{
    const Dump town = run("# the town as it loads", 1, "1")[0];
    auto zone = [&](const std::string& path) { return town.object(path)->at("position"); };
    const auto d = run(std::string(buy_car_one) + teleport(14, "Carros/Carro01", zone("Zonas/Entregador")) +
                           R"({"frame": 20, "click": "HUD/Trabalhos/IniciarEntregador"}
)" + teleport(22, "Carros/Carro01", zone("Zonas/Correios")),
                       30, "11,21");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(active(d[0], "Garagem/AvisoCompra/Texto")) << "the purchase is confirmed";
    EXPECT_EQ(d[0].field("Garagem/AvisoCompra/Texto", "Text", "text"), "Compra confirmada: Hatch Brisa");
    EXPECT_TRUE(active(d[1], "Carros/Carro01/Mochila"));
    EXPECT_TRUE(active(d[1], "Carros/Carro01/Carga2"));
    EXPECT_EQ(d[1].object("Carros/Carro01/Carretinha")->at("active"), false);
    const Dump& end = d[2];
    EXPECT_TRUE(active(end, "HUD/Trabalhos/IniciarCorreios"));
    EXPECT_EQ(end.field("HUD/Trabalhos/IniciarCorreios", "Button", "interactable"), false);
    EXPECT_EQ(end.field("HUD/Trabalhos/IniciarCorreios/Rotulo", "Text", "text"), "Entrega em andamento");
    EXPECT_EQ(failures(end), std::vector<std::string>{});
}

}
