// F1 shows the list of keys on every screen the player meets, and hides it again; while
// driving it is the pause's, which stops the game and shows the same list.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;

namespace {

// An object that is not in the dump counts as inactive. A false result therefore does not show
// that the path exists; the checks that expect true do that.
bool active(const nlohmann::json& dump, const std::string& path)
{
    const Dump d{dump};
    const nlohmann::json* o = d.object(path);
    return o && (*o)["active_in_hierarchy"].get<bool>();
}

TEST(KeyList, F1ShowsAndHidesTheKeysOnTheMenuTheGaragesThePaintShopAndTheDealerAndEscapeClosesThem)
{
    TempDir dir;
    // Two separate presses of the same key, on frames 3 and 6: the first shows the list and the
    // second hides it.
    const auto script = dir.file("f1.jsonl", "{\"frame\": 3, \"key_held\": \"f1\"}\n{\"frame\": 6, \"key_held\": \"f1\"}\n");
    struct Case {
        const char* scene;
        // The path differs by scene, because in cidade the list sits under the dealer's Garagem
        // object.
        std::string list;
    };
    for (const Case& c : {Case{"menu", "ListaDeTeclas/Painel"}, Case{"garagem", "ListaDeTeclas/Painel"},
                          Case{"garagem_indexada", "ListaDeTeclas/Painel"}, Case{"pintura", "ListaDeTeclas/Painel"},
                          Case{"cidade", "Garagem/ListaDeTeclas/Painel"}}) {
        SCOPED_TRACE(c.scene);
        const auto dump = dir.file(std::string(c.scene) + ".json");
        const RunResult r = run_avenida(std::string("run ") + c.scene + " --frames 6 --dump-at 2,3 --script " +
                                        script.string() + " --prefs " + dir.file("p.db").string() + " --dump " +
                                        dump.string() + " --log " + dir.file("log.txt").string());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const nlohmann::json dumps = nlohmann::json::parse(read_file(dump))["dumps"];
        // Frame 2 is before the first press, frame 3 is the press itself, and the third dump comes
        // from the end of the run on frame 6, the second press. The count is asserted because the
        // three are indexed below.
        ASSERT_EQ(dumps.size(), 3u);
        EXPECT_FALSE(active(dumps[0], c.list));
        EXPECT_TRUE(active(dumps[1], c.list)) << "shown by F1";
        EXPECT_FALSE(active(dumps[2], c.list)) << "and hidden by F1 again";
    }

    // Escape over the dealer closes the list; the screen's own Escape button, under the
    // list's veil, stays as it is and the player is still at the dealer.
    const auto escape = dir.file("esc.jsonl", "{\"frame\": 3, \"key_held\": \"f1\"}\n{\"frame\": 6, \"key_held\": \"escape\"}\n");
    const auto escaped = dir.file("esc.json");
    const RunResult e = run_avenida("run cidade --frames 8 --script " + escape.string() + " --prefs " +
                                    dir.file("p.db").string() + " --dump " + escaped.string() + " --log " +
                                    dir.file("log.txt").string());
    ASSERT_EQ(e.exit_code, 0) << e.output;
    const nlohmann::json at_dealer = nlohmann::json::parse(read_file(escaped))["dumps"].back();
    EXPECT_FALSE(active(at_dealer, "Garagem/ListaDeTeclas/Painel")) << "closed by Escape";
    // Voltar belongs to the dealer's screen, so finding it active shows that the same Escape did
    // not also leave that screen.
    EXPECT_TRUE(active(at_dealer, "Garagem/Voltar")) << "still at the dealer";

    // Começar leaves the dealer for the drive, and F1 follows 27 frames later. The run ends one
    // frame after that, with the pause already open.
    const auto drive = dir.file("dirigir.jsonl", "{\"frame\": 3, \"click\": \"Garagem/Começar\"}\n"
                                                 "{\"frame\": 30, \"key_held\": \"f1\"}\n");
    const auto dump = dir.file("dirigir.json");
    const RunResult r = run_avenida("run cidade --frames 31 --script " + drive.string() + " --prefs " +
                                    dir.file("p.db").string() + " --dump " + dump.string() + " --log " +
                                    dir.file("log.txt").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const nlohmann::json last = nlohmann::json::parse(read_file(dump))["dumps"].back();
    EXPECT_TRUE(active(last, "HUD/Pausa/Painel/Controles")) << "the pause, on its page of keys";
    EXPECT_EQ(last["class_values"]["Time.timeScale"], 0);
    // The same key must open only the pause's page here, and not the dealer's list as well.
    EXPECT_FALSE(active(last, "Garagem/ListaDeTeclas/Painel"));
}

}
