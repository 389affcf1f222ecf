/*
 * Drives asynchronous scene loads one frame at a time and checks their progress values, failures,
 * order and end. The constructor writes the scene files and makes a first scene current; a test
 * then asks the manager for a load, calls tick() and reads the operation between frames. Small
 * shares of work per frame stretch a load over many frames, so that its stages can be told apart
 * by their progress values. The current scene has to stay in the world until the new one is ready,
 * and a load that fails leaves it active.
 */
#include "scene_fixture.h"

#include <cmath>

using namespace av;
using namespace av::test;

namespace {

class AsyncLoadTest : public SceneTest {
protected:
    AsyncLoadTest()
    {
        write("scenes/atual.json", R"({"objects": [{"name": "Atual"}]})");
        // 7 roots of 3 objects each, every object with a label, padded past 20 KB so
        // that the parse takes several 4 KiB steps.
        std::string rua = R"({"description": ")" + std::string(20000, '.') + R"(", "objects": [)";
        for (int i = 0; i < 7; ++i) {
            const std::string n = std::to_string(i);
            rua += (i ? "," : "") + std::string(R"({"name": "R)") + n + R"(", "components": [{"type": "Text", "text": "r"}],
                "children": [{"name": "A", "components": [{"type": "Text"}]}, {"name": "B", "components": [{"type": "Text"}]}]})";
        }
        write("scenes/rua.json", rua + "]}");
        write("scenes/outra.json", R"({"objects": [{"name": "Outra"}]})");
        write("scenes/quebrada.json", R"({"objects": [{"name": "Q", "components": [{"type": "NaoExiste"}]}]})");
        write("scenes/malformada.json", R"({"objects": [)");
        // With this file on disk, the empty name would reach a real scene if it were simply put
        // between the folder and the extension.
        write("scenes/.json", R"({"objects": [{"name": "Oculta"}]})");
        // EXPECT and not ASSERT, because the ASSERT macros return from the function, which does
        // not compile in a constructor.
        EXPECT_TRUE(scenes().load_now("atual").empty());
        // One frame's share: 4096 bytes to parse, 3 objects to build and 4 components to fill. For
        // "rua", 21 objects take 7 frames and 21 labels take 6.
        scenes().async_budget = {4096, 3, 4};
    }

    // Progress after every frame until the load is done.
    std::vector<float> run(SceneLoad& op)
    {
        // The value before the first frame is kept too. The cap of 100 frames ends the loop if a
        // load never finishes.
        std::vector<float> seen{op.progress()};
        for (int i = 0; i < 100 && !op.done(); ++i) {
            tick();
            seen.push_back(op.progress());
            if (!op.done()) {
                EXPECT_NE(world.find("Atual"), nullptr) << "the current scene runs until the new one is ready";
            }
        }
        return seen;
    }
};

TEST_F(AsyncLoadTest, ProgressMovesWithEachStageOfTheWorkAndRepeatsExactly)
{
    auto first = scenes().load_async("rua");
    const std::vector<float> seen = run(*first);
    ASSERT_TRUE(first->done());
    EXPECT_FALSE(first->failed());
    ASSERT_NE(world.find("R6"), nullptr);
    EXPECT_EQ(world.find("R6")->child(1).name, "B");
    EXPECT_EQ(world.find("Atual"), nullptr);

    EXPECT_EQ(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Both bounds are excluded, so a value resting exactly on the border of two stages counts for
    // neither.
    auto in = [&](float lo, float hi) {
        return std::count_if(seen.begin(), seen.end(), [&](float p) { return p > lo && p < hi; });
    };
    EXPECT_GE(in(0.0f, 0.3f), 4);   // parsing: more than 20 KB in 4 KiB steps
    EXPECT_GE(in(0.3f, 0.75f), 5);  // building: 21 objects, a root of 3 a frame
    EXPECT_GE(in(0.75f, 0.9f), 4);  // fields: 21 labels, 4 a frame

    // The same file with the same shares gives the same frames and values.
    ASSERT_TRUE(scenes().load_now("atual").empty());
    auto second = scenes().load_async("rua");
    // The floats are compared exactly, which holds only while progress follows the work done and
    // not the time it took.
    EXPECT_EQ(run(*second), seen);
}

TEST_F(AsyncLoadTest, NamesOutsideTheCatalogueLoadNothingAndLogOneLine)
{
    const std::string names[] = {"", "../atual", "/etc/passwd", "scenes/atual", "atual.json", "atual/",
                                 "nada", "atual\n", std::string(5000, 'x')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        log::clear_captured();
        auto op = scenes().load_async(name);
        // A refused name still gives an operation to look at, done and failed before any frame has
        // run.
        ASSERT_TRUE(op);
        EXPECT_TRUE(op->done());
        EXPECT_TRUE(op->failed());
        scenes().load(name);
        tick(3);
        EXPECT_EQ(world.active_scene().name, "atual");
        ASSERT_EQ(log_lines().size(), 2u); // one for each call
        EXPECT_EQ(log_lines()[0], log_lines()[1]);
        EXPECT_EQ(log_lines()[0].find('\n'), std::string::npos);
        // One of the names is 5000 characters long, so the message has to shorten it.
        EXPECT_LT(log_lines()[0].size(), 200u);
        EXPECT_NE(log_lines()[0].find("is not one of the game's scenes"), std::string::npos);
    }
}

TEST_F(AsyncLoadTest, AFileWithErrorsEndsTheLoadAndLeavesTheCurrentScene)
{
    // The first file is valid JSON with an unknown component type; the second breaks off inside an
    // array.
    for (const char* name : {"quebrada", "malformada"}) {
        SCOPED_TRACE(name);
        log::clear_captured();
        auto op = scenes().load_async(name);
        run(*op);
        EXPECT_TRUE(op->done());
        EXPECT_TRUE(op->failed());
        EXPECT_EQ(world.active_scene().name, "atual");
        ASSERT_EQ(log_lines().size(), 1u);
        EXPECT_NE(log_lines()[0].find(std::string("content/scenes/") + name + ".json"), std::string::npos);
    }
}

TEST_F(AsyncLoadTest, LoadsRunOneAfterTheOtherInTheOrderAsked)
{
    auto rua = scenes().load_async("rua");
    auto outra = scenes().load_async("outra");
    EXPECT_EQ(scenes().pending_loads().size(), 2u);
    while (!rua->done())
        tick();
    EXPECT_FALSE(outra->done());
    EXPECT_EQ(world.active_scene().name, "rua");
    // A scene of one object fits into the shares of a single frame, so one tick is enough once its
    // turn has come.
    tick();
    EXPECT_TRUE(outra->done());
    EXPECT_EQ(world.active_scene().name, "outra");
    EXPECT_TRUE(scenes().pending_loads().empty());
}

TEST_F(AsyncLoadTest, ALoadStillParsingWhenTheGameEndsStopsCleanly)
{
    auto op = scenes().load_async("rua");
    tick();
    EXPECT_FALSE(op->done());
    manager.reset(); // joins the parser, which waits for its next allowance
    // The operation can still be read after its manager is gone, and ending the game does not mark
    // it as done.
    EXPECT_FALSE(op->done());
}

}
