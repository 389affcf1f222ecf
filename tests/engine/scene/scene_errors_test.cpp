/*
 * Compares the errors that check() gives for broken scenes and templates with the exact text
 * expected. The parameterised test writes one table row at a time to the same scene file and
 * compares the whole list of messages, so wording, order and number all count. Two further tests
 * use the plain fixture: one nests objects past the depth limits, the other puts an oversized
 * number into a template. No scene is made current here.
 */
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "scene_fixture.h"

using namespace av;
using namespace av::test;

namespace {

// A row of the table: `what` describes the case and also gives the test its name, `text` is the
// whole scene file, and `errors` holds the complete messages in the order check() returns them.
struct BadScene {
    const char* what;
    const char* text;
    std::vector<std::string> errors;
};

// Googletest finds this by argument-dependent lookup and prints a row by its description instead
// of its bytes.
void PrintTo(const BadScene& b, std::ostream* os) { *os << b.what; }

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time, next to the one SceneTest already has.
class SceneErrorsTest : public SceneTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(SceneErrorsTest, EveryErrorNamesTheFileThePointerWhatWasExpectedAndWhatWasFound)
{
    // Written for each row, though only "broken template" and its kind refer to templates: the
    // number in "text" must be reported under the template's own file and pointer, not the
    // scene's.
    write("templates/poste.json", R"({"object": {"name": "Poste", "components": [{"type": "Text", "text": 3}]}})");
    write("scenes/bad.json", GetParam().text);
    std::vector<std::string> texts;
    for (auto& e : scenes().check(root / "scenes/bad.json"))
        texts.push_back(e.text());
    EXPECT_EQ(texts, GetParam().errors);
}

// Messages give the path from "content/" on, whatever the temporary folder is called.
const std::string f = "content/scenes/bad.json";

INSTANTIATE_TEST_SUITE_P(
    Table, SceneErrorsTest,
    ::testing::Values(
        BadScene{"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}",
                 {f + ":2:16: malformed JSON: syntax error while parsing object key - unexpected '}'; expected string literal"}},
        BadScene{"not a scene", "[1, 2]", {f + ": expected a scene: an object with \"objects\", found an array of 2"}},
        BadScene{"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Txt"}]}]})",
                 {f + ": /objects/0/components/0/type: unknown component \"Txt\""}},
        BadScene{"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Text", "texto": "x"}]}]})",
                 {f + ": /objects/0/components/0/texto: unknown field of Text (fields: text, font_size, color)"}},
        BadScene{"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Text", "font_size": "big"}]}]})",
                 {f + ": /objects/0/components/0/font_size: expected a number, found text \"big\""}},
        BadScene{"wrong vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
                 {f + ": /objects/0/position: expected an array of 3 numbers, found an array of 2"}},
        BadScene{"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})",
                 {f + ": /objects/0/colour: unknown key of an object (keys: name, tag, layer, active, position, rotation, scale, components, children)"}},
        BadScene{"dangling reference",
                 R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"type": "Button", "on_click": [{"target": "A/C", "component": "Text", "operation": "x"}]}]}]})",
                 {f + ": /objects/0/components/0/on_click/0/target: expected an object path, found \"A/C\": no object \"C\" under \"A\""}},
        BadScene{"reference to an object without the component",
                 R"({"objects": [{"name": "A", "components": [{"type": "Button", "on_click": [{"target": "A", "component": "Text", "operation": "x"}]}]}]})",
                 {f + ": /objects/0/components/0/on_click/0/component: \"A\" has no Text"}},
        BadScene{"unknown operation",
                 R"({"objects": [{"name": "A", "components": [{"type": "Text"}, {"type": "Button", "on_click": [{"target": "A", "component": "Text", "operation": "x"}]}]}]})",
                 {f + ": /objects/0/components/1/on_click/0/operation: expected an operation of Text (it has none), found text \"x\""}},
        BadScene{"unknown template", R"({"objects": [{"template": "banco"}]})",
                 {f + ": /objects/0/template: unknown template \"banco\""}},
        BadScene{"broken template", R"({"objects": [{"template": "poste"}]})",
                 {"content/templates/poste.json: /object/components/0/text: expected text, found the number 3"}},
        BadScene{"numbers a float cannot hold, and positions and scales out of all measure",
                 R"({"objects": [{"name": "A", "position": [0, -2e7, 0], "scale": [1, 1e8, 1], "rotation": [0, 4e38, 0],
                     "components": [{"type": "Text", "font_size": 1e39}]}]})",
                 {f + ": /objects/0/position/1: expected a number within ±1e7, found the number -20000000.0",
                  f + ": /objects/0/rotation/1: expected a number within ±3.4e38, found the number 4e+38",
                  f + ": /objects/0/scale/1: expected a number within ±1e7, found the number 100000000.0",
                  f + ": /objects/0/components/0/font_size: expected a number within ±3.4e38, found the number 1e+39"}},
        BadScene{"a number beyond a double", "{\"objects\": [\n  {\"name\": \"A\", \"position\": [0, 1e999, 0]}]}",
                 {f + ":2:33: /objects/0/position/1: expected a number within ±3.4e38, found the number 1e999"}},
        BadScene{"bad layer and several errors at once",
                 R"({"objects": [{"name": "A", "layer": 40}, {"name": 7}]})",
                 {f + ": /objects/0/layer: expected a layer: 0 to 31, \"Default\", \"TransparentFX\", \"Ignore Raycast\", \"Water\", \"UI\", \"Traffic\", found the number 40",
                  f + ": /objects/1/name: expected a name (non-empty text), found the number 7"}}),
    [](const ::testing::TestParamInfo<BadScene>& info) {
        // Googletest takes only letters, digits and underscores here, so "not a scene" becomes
        // "not_a_scene". Names must also be unique, so two descriptions may not differ in
        // punctuation alone.
        std::string name = info.param.what;
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char may hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Objects nested `depth` deep, each the only child of the one before.
std::string nested_objects(std::size_t depth, const std::string& innermost)
{
    // Built with loops, not recursion, so a depth of a million does not use up the test's own
    // stack. An empty `innermost` leaves the deepest "children" array empty.
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += R"({"name": "A", "children": [)";
    text += innermost;
    for (std::size_t i = 0; i < depth; ++i)
        text += "]}";
    return text;
}

// Points at the object `depth` levels below the first root: a depth of 2 gives
// "/objects/0/children/0/children/0".
std::string children_pointer(std::size_t depth)
{
    std::string p = "/objects/0";
    for (std::size_t i = 0; i < depth; ++i)
        p += "/children/0";
    return p;
}

TEST_F(SceneTest, NestingPastTheLimitsIsRefusedWithThePointerAtAnyDepth)
{
    // 61 objects deep: 60 named "A" around "Fundo".
    write("templates/meio.json", R"({"object": )" + nested_objects(60, R"({"name": "Fundo"})") + "}");
    // Past the parser's limit: refused while parsing, a million levels as well as one past it.
    for (std::size_t depth : {std::size_t{200}, std::size_t{1'000'000}}) {
        write("scenes/deep.json", R"({"objects": [)" + nested_objects(depth, "") + "]}");
        auto errors = scenes().check(root / "scenes/deep.json");
        ASSERT_EQ(errors.size(), 1u);
        // The file's outer object and its "objects" array are levels 1 and 2, and each nested
        // object adds two more, itself and its "children". The object with 127 steps in its
        // pointer therefore opens level 3 + 2 * 127 = 257, the first past 256.
        EXPECT_EQ(errors[0].pointer, children_pointer(127));
        EXPECT_EQ(errors[0].message, "expected arrays and objects nested at most 256 deep, found deeper nesting");
    }
    // Within the parser's limit but past the builder's, here through a template that
    // holds half of the depth.
    write("scenes/deep.json", R"({"objects": [)" + nested_objects(50, R"({"template": "meio"})") + "]}");
    // 50 objects in the scene and 61 in the template are each within 100, but together they make
    // 111.
    auto errors = scenes().check(root / "scenes/deep.json");
    ASSERT_EQ(errors.size(), 1u);
    // substr(10) drops "/objects/0" and leaves the 50 steps inside the template. The object they
    // lead to is the template's 51st, and with the scene's 50 above it the 101st in all.
    EXPECT_EQ(errors[0].text(), "content/templates/meio.json: /object" + children_pointer(50).substr(10) +
                                    ": expected objects nested at most 100 deep (templates included), found deeper");
}

TEST_F(SceneTest, ANumberBeyondADoubleInATemplateNamesTheTemplatesLine)
{
    write("templates/poste.json", "{\"object\": {\"name\": \"Poste\",\n \"scale\": [1, 1, -1e999]}}");
    write("scenes/s.json", R"({"objects": [{"template": "poste"}]})");
    auto errors = scenes().check(root / "scenes/s.json");
    // back() on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().text(),
              "content/templates/poste.json:2:18: /object/scale/2: expected a number within ±3.4e38, found the number -1e999");
}

}
