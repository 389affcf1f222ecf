// The city test scene as a scene author and a player meet it: `avenida check` and
// the headless runner driven by its delivery script.
#include "engine/core/paths.h"
#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;

namespace {

std::string check(const std::string& files)
{
    // Warnings do not change the exit code: a scene full of them still has to end with 0, so
    // callers look for them in the returned text.
    const RunResult r = run_avenida("check " + files);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return r.output;
}

TEST(CidadeTeste, TheSceneAndItsCarCheckWithoutWarnings)
{
    const auto root = av::content_root();
    const std::string out =
        check((root / "scenes" / "cidade_teste.json").string() + " " + (root / "templates" / "carro_jogador.json").string());
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
}

// What the checks tell a scene author about zones and jobs that cannot work.
TEST(CidadeTeste, TheChecksNameZonesAndJobsThatCannotWork)
{
    // Each object lacks something different. SemVolume has a collider that is not a trigger,
    // SemObjeto a trigger volume but nothing to show. Carro is the counterexample: its volume sits
    // on a child below the Rigidbody, which is enough for the parent's Trigger.
    TempDir dir;
    const auto scene = dir.file("zonas.json", R"({"objects": [
      {"name": "Botao"},
      {"name": "SemVolume", "components": [{"type": "BoxCollider"}, {"type": "Trigger", "Objeto": "Botao"}]},
      {"name": "SemObjeto", "components": [{"type": "BoxCollider", "is_trigger": true}, {"type": "Trigger"}]},
      {"name": "Carro", "components": [{"type": "Rigidbody"}, {"type": "Trigger", "Objeto": "Botao"}],
       "children": [{"name": "Volume", "components": [{"type": "BoxCollider", "is_trigger": true}]}]},
      {"name": "Checkpoint", "components": [{"type": "BoxCollider", "is_trigger": true}, {"type": "CONTADOR"}]},
      {"name": "Perto", "components": [{"type": "Distancia", "Botao": "Botao"}]},
      {"name": "Conta", "components": [{"type": "Contagem", "Botao": "Botao"}]},
      {"name": "Jobs", "components": [{"type": "Trabalho", "Carretinha": "Botao"}]}]})");
    const std::string out = check(scene.string());
    for (const char* warning : {
             "SemVolume: has a Trigger but no trigger collider",
             "SemObjeto: Objeto is not set",
             "Checkpoint: _Imagem is not set",
             "Checkpoint: AudioImagem is not set",
             "Checkpoint: has no AudioSource",
             "Perto: PontoB is not set",
             "Conta: TextoContador is not set",
             "Jobs: Mochila is not set",
             "Jobs: EstacioneVeiculo is not set",
         })
        EXPECT_NE(out.find(warning), std::string::npos) << warning << "\n" << out;
    // Fields that are set, such as Carretinha, must draw no warning, and neither may Carga1,
    // although the scene leaves it empty.
    for (const char* quiet : {"Carro:", "Jobs: Carretinha", "Jobs: Carga1", "Perto: Botao", "Conta: Botao"})
        EXPECT_EQ(out.find(quiet), std::string::npos) << quiet << "\n" << out;
}

TEST(CidadeTeste, AMailDeliveryPaysIntoTheBalanceAndThePreferenceStore)
{
    TempDir dir;
    const auto script = av::content_root() / "scripts" / "entrega.jsonl";
    const auto dump = dir.path / "dump.json";
    // The preference store lies in the temporary directory, so the balance starts from nothing and
    // the run leaves no trace in a player's own store. The locale is fixed because the balance
    // text checked below depends on it.
    const RunResult r = run_avenida("run cidade_teste --frames 150 --dump-at 45,95 --locale pt_BR --script " +
                                    script.string() + " --prefs " + (dir.path / "p.db").string() + " --dump " +
                                    dump.string() + " --log " + (dir.path / "avenida.log").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto dumps = nlohmann::json::parse(read_file(dump))["dumps"];
    // Two dumps come from --dump-at, at frames 45 and 95, and the third from the end of the run.
    ASSERT_EQ(dumps.size(), 3u);
    // A path the dump does not hold counts as inactive. Each path expected off below is expected
    // on in another dump, so a misspelt one would still fail the test.
    auto active = [](const Dump& d, const std::string& path) {
        const nlohmann::json* o = d.object(path);
        return o && (*o)["active_in_hierarchy"].get<bool>();
    };

    const Dump started{dumps[0]};
    EXPECT_TRUE(active(started, "HUD/Trabalhos/IniciarCorreios")) << "the car is in the zone";
    EXPECT_TRUE(active(started, "Trabalhos/CarroCorreios"));
    EXPECT_TRUE(active(started, "HUD/Trabalhos/PointCorreios"));
    EXPECT_FALSE(active(started, "HUD/Trabalhos/PointCorreios/Entregar"));
    EXPECT_EQ(started.state["class_values"]["DataGame.Result"], 0);

    const Dump arrived{dumps[1]};
    EXPECT_FALSE(active(arrived, "HUD/Trabalhos/IniciarCorreios")) << "the car left the zone";
    EXPECT_TRUE(active(arrived, "HUD/Trabalhos/PointCorreios/Entregar")) << "the car is at the destination";

    const Dump done{dumps[2]};
    EXPECT_TRUE(done.state["notes"].empty()) << done.state["notes"];
    // The same 1500 has to turn up in three places: the running total, the stored preference and
    // the HUD text, which is grouped with a dot and has a no-break space after the currency sign.
    EXPECT_EQ(done.state["class_values"]["DataGame.Result"], 1500);
    EXPECT_EQ(done.state["preferences"]["Dinheiro"], 1500);
    EXPECT_EQ(done.field("HUD/Dinheiro", "Text", "text"), "R$\u00A01.500");
    EXPECT_FALSE(active(done, "Trabalhos/CarroCorreios"));
    EXPECT_FALSE(active(done, "HUD/Trabalhos/PointCorreios/Entregar")) << "hidden with the job's point";
    // The checkpoints on the way fired, and the first two are gone with their sound.
    EXPECT_FALSE(done.object("Checkpoints/Checkpoint1"));
    EXPECT_FALSE(done.object("Checkpoints/Checkpoint2"));
    // A component's failure is only logged and the run goes on, so the exit code alone would not
    // reveal it.
    for (auto& line : done.state["log"])
        EXPECT_EQ(line.get<std::string>().find("failed"), std::string::npos) << line;
}

}
