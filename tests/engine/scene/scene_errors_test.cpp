#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "scene_fixture.h"

using namespace av;
using namespace av::test;

namespace {

struct BadScene {
    const char* what;
    const char* text;
    std::vector<std::string> errors;
};

void PrintTo(const BadScene& b, std::ostream* os) { *os << b.what; }

class SceneErrorsTest : public SceneTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(SceneErrorsTest, EveryErrorNamesTheFileThePointerWhatWasExpectedAndWhatWasFound)
{
    write("templates/poste.json", R"({"object": {"name": "Poste", "components": [{"type": "Text", "text": 3}]}})");
    write("scenes/bad.json", GetParam().text);
    std::vector<std::string> texts;
    for (auto& e : scenes().check(root / "scenes/bad.json"))
        texts.push_back(e.text());
    EXPECT_EQ(texts, GetParam().errors);
}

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
        BadScene{"bad layer and several errors at once",
                 R"({"objects": [{"name": "A", "layer": 40}, {"name": 7}]})",
                 {f + ": /objects/0/layer: expected a layer: 0 to 31, \"Default\", \"Ignore Raycast\", \"UI\" or \"Traffic\", found the number 40",
                  f + ": /objects/1/name: expected a name (non-empty text), found the number 7"}}),
    [](const ::testing::TestParamInfo<BadScene>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

}
