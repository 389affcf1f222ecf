/*
 * Clicks two buttons whose bindings pass one argument to a Menu's ChangeScene and a LevelLoader's
 * LoadLevel, and checks that both treat it alike. open_menu writes and loads a fresh menu scene,
 * click queues the press and runs one frame, and the tests then read the active scene's name and
 * the captured log. A name has to match a scene exactly; path-like names, an added extension or
 * other capitals leave the menu active.
 */
#include "engine/ui/widgets.h"
#include "tests/engine/scene/scene_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class SceneButtonsTest : public SceneTest {
protected:
    SceneButtonsTest()
    {
        write("scenes/garagem.json", R"({"objects": [{"name": "Carro"}]})");
    }

    // A menu whose two buttons, one per component, carry the same argument.
    void open_menu(const std::string& argument)
    {
        // Json(argument).dump() quotes and escapes the name, so "garagem\n" reaches the operation
        // with its line break intact.
        write("scenes/menu.json", R"({"objects": [
            {"name": "Menu", "components": [{"type": "Menu"}, {"type": "LevelLoader"}]},
            {"name": "Trocar", "components": [{"type": "Button", "on_click": [
                {"target": "Menu", "component": "Menu", "operation": "ChangeScene", "argument": )" +
                  Json(argument).dump() + R"(}]}]},
            {"name": "Carregar", "components": [{"type": "Button", "on_click": [
                {"target": "Menu", "component": "LevelLoader", "operation": "LoadLevel", "argument": )" +
                  Json(argument).dump() + R"(}]}]}]})");
        ASSERT_TRUE(scenes().load_now((root / "scenes/menu.json").string()).empty());
    }
    void click(const char* name)
    {
        // The name has to be an object of the active scene that has a Button, since the result of
        // find is used directly.
        Button* b = world.find(name)->get_component<Button>();
        world.queue_input([b] { b->click(); });
        tick();
    }
};

TEST_F(SceneButtonsTest, BothButtonsLoadTheNamedSceneAtTheEndOfTheFrame)
{
    for (const char* button : {"Trocar", "Carregar"}) {
        SCOPED_TRACE(button);
        // The first button's click leaves garagem active, so the menu is loaded anew for the
        // second.
        open_menu("garagem");
        click(button);
        EXPECT_EQ(world.active_scene().name, "garagem");
        EXPECT_NE(world.find("Carro"), nullptr);
        EXPECT_TRUE(log_lines().empty());
    }
}

TEST_F(SceneButtonsTest, NamesThatAreNotShippedScenesLoadNothingAndLogOneLine)
{
    const std::string names[] = {"../garagem", "/etc/passwd", "", "scenes/garagem", "garagem.json",
                                 "garagem\n", "nao_existe", "GARAGEM"};
    for (const std::string& name : names) {
        for (const char* button : {"Trocar", "Carregar"}) {
            SCOPED_TRACE(name + " / " + button);
            open_menu(name);
            log::clear_captured();
            click(button);
            // A further frame would expose a late load or a repeated log line.
            tick();
            EXPECT_EQ(world.active_scene().name, "menu");
            ASSERT_EQ(log_lines().size(), 1u);
            EXPECT_EQ(log_lines()[0], "Scene " + Json(name).dump() + " is not one of the game's scenes; nothing is loaded");
        }
    }
}

}
