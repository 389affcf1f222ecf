/*
 * Loads scenes through the manager and checks what arrives in the world. Sample and Row exist only
 * for these tests: their fields take numbers, text, references, lists and a template from the
 * JSON, and a button's bindings call Sample's operations by name. Other tests cover a load that
 * fails, a load by name that waits for the frame to end, an asynchronous load held back before
 * activation, and check() on a template outside the templates folder.
 */
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "scene_fixture.h"

using namespace av;
using namespace av::test;

namespace {

// A record inside a component's list. Its static fields() ties JSON keys to members, in place of
// an AV_REGISTER of its own.
struct Row {
    Ref<GameObject> lamp;
    float weight = 0.0f;
    static auto fields() { return std::make_tuple(field("lamp", &Row::lamp), field("weight", &Row::weight)); }
};

class Sample : public Component {
    AV_COMPONENT(Sample)
public:
    float speed = 20.0f;
    int count = 0;
    std::string title;
    Ref<GameObject> target;
    Ref<Text> label;
    Array<Ref<GameObject>> items;
    std::vector<Row> rows;
    TemplateRef model;
    int bonus = 0;
    std::string last_argument;
    void Bonus() { ++bonus; }
    void Go(const std::string& where) { last_argument = where; }
};

}

// The strings are the keys and operation names that scene files use. bonus and last_argument are
// not listed, as they only record that the operations ran.
AV_REGISTER(Sample, field("speed", &Sample::speed), field("count", &Sample::count), field("title", &Sample::title),
            field("target", &Sample::target), field("label", &Sample::label), field("items", &Sample::items),
            field("rows", &Sample::rows), field("model", &Sample::model), operation("Bonus", &Sample::Bonus),
            operation("Go", &Sample::Go))

namespace {

class SceneLoadingTest : public SceneTest {};

TEST_F(SceneLoadingTest, FieldsReferencesTemplatesAndBindingsLoad)
{
    write("templates/lamp.json", R"({"object": {"name": "Lamp", "children": [{"name": "Bulb"}],
        "components": [{"type": "Sample", "target": "Lamp/Bulb"}]}})");
    // The root's Sample refers to objects below it and the button refers to another root, so the
    // paths reach across the whole file.
    write("scenes/street.json", R"({"objects": [
        {"name": "Street", "tag": "Road", "layer": "Ignore Raycast", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "children": [
           {"template": "lamp", "name": "Lamp1", "position": [5, 0, 0]},
           {"name": "Label", "components": [{"type": "Text", "text": "Olá"}]}
         ],
         "components": [{"type": "Sample", "speed": 2.5, "count": 3, "title": "rua", "target": "Street/Lamp1",
                         "label": "Street/Label", "items": ["Street/Lamp1/Bulb", null],
                         "rows": [{"lamp": "Street/Lamp1", "weight": 5}], "model": "lamp"}]},
        {"name": "Button", "active": false, "components": [{"type": "Button", "on_click": [
           {"target": "Street", "component": "Sample", "operation": "Bonus"},
           {"target": "Street", "component": "Sample", "operation": "Go", "argument": "cidade"}]}]}
    ]})");
    ASSERT_TRUE(scenes().load_now("street").empty());
    GameObject* street = world.find("Street");
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(street->tag, "Road");
    // The file gives the layer by name; "Ignore Raycast" is number 2, counting from "Default" as
    // 0.
    EXPECT_EQ(street->layer, 2);
    Sample& s = *street->get_component<Sample>();
    EXPECT_EQ(s.speed, 2.5f);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.title, "rua");
    EXPECT_EQ(s.target->name, "Lamp1");
    EXPECT_EQ(s.label->text, "Olá");
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0]->path(), "Street/Lamp1/Bulb");
    // A null in a list keeps its place as an empty reference, so the items after it would not
    // shift.
    EXPECT_FALSE(s.items[1]);
    EXPECT_EQ(s.rows.at(0).weight, 5.0f);
    // This is the template's file name, "lamp"; the object in it is called "Lamp".
    EXPECT_EQ(s.model->name, "lamp");
    // The template's own reference resolves inside its copy, whatever the copy is called.
    EXPECT_EQ(s.target->get_component<Sample>()->target->path(), "Street/Lamp1/Bulb");
    // Street stands at (1, 2, 3), turned 90 degrees about y, which carries the lamp's local (5, 0,
    // 0) to (0, 0, -5). In the world the lamp is therefore at (1, 2, -2).
    const Vec3 lamp = s.target->transform.position();
    EXPECT_NEAR(lamp.x, 1.0f, 1e-4f);
    EXPECT_NEAR(lamp.z, 3.0f - 5.0f, 1e-4f);

    GameObject& copy = scenes().instantiate(*s.model, {0, 0, 9}, identity_rotation);
    EXPECT_TRUE(copy.active_in_hierarchy());
    // No new name is given this time, so the copy is a root called "Lamp", and the reference leads
    // to its own bulb and not to the one under Street.
    EXPECT_EQ(copy.get_component<Sample>()->target->path(), "Lamp/Bulb");

    Button* button = nullptr;
    // The walk also visits inactive objects, and the button was loaded inactive.
    world.for_each_object([&](GameObject& o) {
        if (o.name == "Button")
            button = o.get_component<Button>();
    });
    ASSERT_NE(button, nullptr);
    button->game_object().set_active(true);
    button->click();
    // One click runs both bindings, Go with the text given as "argument".
    EXPECT_EQ(s.bonus, 1);
    EXPECT_EQ(s.last_argument, "cidade");
}

TEST_F(SceneLoadingTest, AScenesWithErrorsLeavesTheCurrentSceneRunning)
{
    write("scenes/good.json", R"({"objects": [{"name": "Here"}]})");
    // "Half" is valid and comes before the broken object, so finding it in the world would mean
    // that the scene was put in place piece by piece.
    write("scenes/bad.json", R"({"objects": [{"name": "Half"}, {"name": "Broken", "components": [{"type": "Nope"}]}]})");
    ASSERT_TRUE(scenes().load_now("good").empty());
    EXPECT_FALSE(scenes().load_now("bad").empty());
    EXPECT_NE(world.find("Here"), nullptr);
    EXPECT_EQ(world.find("Half"), nullptr);
    EXPECT_EQ(world.active_scene().name, "good");
}

TEST_F(SceneLoadingTest, LoadByNameHappensAtTheEndOfTheFrameAndUnknownNamesChangeNothing)
{
    write("scenes/a.json", R"({"objects": [{"name": "A"}]})");
    write("scenes/b.json", R"({"objects": [{"name": "B"}]})");
    ASSERT_TRUE(scenes().load_now("a").empty());
    for (const std::string name : {"../scenes/b", "/etc/passwd", "", "c"}) {
        scenes().load(name);
        tick();
        EXPECT_EQ(world.active_scene().name, "a") << name;
    }
    // The count takes in only the line about "c"; the other names are checked by the active scene
    // alone.
    EXPECT_EQ(count_logged("Scene \"c\" is not one of the game's scenes; nothing is loaded"), 1u);
    scenes().load("b");
    // load() only notes the request: the old scene is still there until the next tick.
    EXPECT_NE(world.find("A"), nullptr);
    tick();
    EXPECT_EQ(world.find("A"), nullptr);
    EXPECT_NE(world.find("B"), nullptr);
}

TEST_F(SceneLoadingTest, AnAsynchronousLoadReportsProgressAndWaitsForActivation)
{
    std::string big = R"({"objects": [)";
    for (int i = 0; i < 2000; ++i)
        big += (i ? "," : "") + std::string(R"({"name": "O)") + std::to_string(i) + R"(", "position": [1, 2, 3]})";
    write("scenes/big.json", big + "]}");
    write("scenes/small.json", R"({"objects": [{"name": "S"}]})");
    ASSERT_TRUE(scenes().load_now("small").empty());
    auto op = scenes().load_async("big");
    ASSERT_TRUE(op);
    // Set before the first tick, so the load cannot activate ahead of it.
    op->allow_scene_activation = false;
    for (int i = 0; i < 200 && op->progress() < 0.9f; ++i) {
        EXPECT_LE(op->progress(), 0.9f);
        // Parsing runs on a thread of its own, and the pause gives it time between frames. 200
        // rounds of 5 ms limit the sleeping to about a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        tick();
    }
    // A load that may not activate rests at 0.9 with the old scene still in the world.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->done());
    EXPECT_NE(world.find("S"), nullptr);
    op->allow_scene_activation = true;
    tick();
    EXPECT_TRUE(op->done());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    // The last of the 2000 objects, so the list was built to its end.
    EXPECT_NE(world.find("O1999"), nullptr);
}

}

namespace {

TEST_F(SceneLoadingTest, CheckBuildsTheTemplateFileItIsGivenNotTheCataloguesNamesake)
{
    write("templates/poste.json", R"({"object": {"name": "Poste"}})");
    // It shares its name with a valid template in the catalogue. Looking it up by name would find
    // that one and report no error.
    const auto elsewhere = root / "poste.json";
    std::ofstream(elsewhere) << R"({"object": {"name": "Poste", "components": [{"type": "Text", "text": 3}]}})";
    auto errors = scenes().check(elsewhere);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pointer, "/object/components/0/text");
    EXPECT_TRUE(scenes().check(root / "templates/poste.json").empty());
}

}
