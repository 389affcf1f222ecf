// Escape takes the player back to the menu from every screen that the menu leads to.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;

namespace {

// Each screen gets its own run, with Escape on frame 3 and three more frames for the change of
// scene. The last dump is taken at the end of the run, so its scene name tells where the player
// ended up. A non-zero exit stops the test before the dump is read.
TEST(Escape, LeadsBackToTheMenuFromTheGaragesThePaintShopAndTheDealer)
{
    TempDir dir;
    const auto script = dir.file("esc.jsonl", "{\"frame\": 3, \"key_held\": \"escape\"}\n");
    for (const char* scene : {"garagem", "garagem_indexada", "pintura", "cidade"}) {
        SCOPED_TRACE(scene);
        const auto dump = dir.file(std::string(scene) + ".json");
        const RunResult r = run_avenida(std::string("run ") + scene + " --frames 6 --script " + script.string() +
                                        " --prefs " + dir.file("p.db").string() + " --dump " + dump.string() +
                                        " --log " + dir.file("log.txt").string());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(nlohmann::json::parse(read_file(dump))["dumps"].back()["scene"], "menu");
    }
}

}
