/*
 * Drives the loading screen from small JSON scenes that the fixture writes, one for each setting
 * under test. A test opens a screen, ticks the world and compares the percentage, the label and
 * the bar until the active scene becomes "cidade". One mode follows the progress of a background
 * load, the other fills with game time and loads when its wait is over. Label, bar and component
 * vanish with the screen, so they are read only while it is still the active scene.
 */
#include "scenes/load.h"
#include "engine/ui/widgets.h"
#include "tests/engine/scene/scene_fixture.h"

#include <cmath>

using namespace av;
using namespace av::test;

namespace {

class LoadTest : public SceneTest {
protected:
    LoadTest()
    {
        // The next scene: 7 roots, built a root a frame with the budget below.
        std::string cidade = R"({"objects": [)";
        // The comma goes before every entry but the first, since JSON allows no trailing one.
        for (int i = 0; i < 7; ++i)
            cidade += (i ? "," : "") + std::string(R"({"name": "Rua)") + std::to_string(i) + R"("})";
        write("scenes/cidade.json", cidade + "]}");
        write("scenes/tela.json", screen(R"("cenaACarregar": "cidade")"));
        write("scenes/tela_vazia.json", screen(R"("cenaACarregar": "cidade", "TipoDeCarregamento": 1, "TempoFixoSeg": 2)", ""));
        // The mode is given by name here and as the number 1 in the other fixed-time screens; both
        // forms must be accepted.
        write("scenes/tela_fixa.json", screen(R"("cenaACarregar": "cidade", "TipoDeCarregamento": "TempoFixo", "TempoFixoSeg": 2)"));
        write("scenes/tela_zero.json", screen(R"("cenaACarregar": "cidade", "TipoDeCarregamento": 1, "TempoFixoSeg": 0)"));
        write("scenes/tela_um.json", screen(R"("cenaACarregar": "cidade", "TipoDeCarregamento": 1, "TempoFixoSeg": 1)"));
        write("scenes/tela_outro.json", screen(R"("cenaACarregar": "cidade", "TipoDeCarregamento": 7, "progresso": 42)"));
        write("scenes/tela_hostil.json", screen(R"("cenaACarregar": "../cidade")"));
        write("scenes/tela_sem_rotulo.json",
              R"({"objects": [{"name": "Tela", "components": [{"type": "LOAD", "cenaACarregar": "cidade"}]}]})");
        // Keeps the load spread over many frames. If it finished in one or two, the test of the
        // moving percentage would have too few values to compare.
        scenes().async_budget = {4096, 1, 100};
    }

    // The given fields follow a comma inside the component, so they must not be empty or end with
    // a comma. The bar and the label are referred to by name before they appear in the list.
    static std::string screen(const std::string& load_fields, const std::string& label = "Carregando")
    {
        return R"({"objects": [
            {"name": "Tela", "components": [{"type": "LOAD", "barraDeCarregamento": "Barra", "TextoProgresso": "Rotulo", )" +
               load_fields + R"(}]},
            {"name": "Rotulo", "components": [{"type": "Text", "text": ")" + label + R"("}]},
            {"name": "Barra", "components": [{"type": "Image"}]}]})";
    }

    // A failed assertion leaves only this helper; the calling test goes on.
    void open(const std::string& name) { ASSERT_TRUE(scenes().load_now(name).empty()); }
    // Null once the next scene has replaced the screen.
    LOAD* load() const
    {
        GameObject* o = world.find("Tela");
        return o ? o->get_component<LOAD>() : nullptr;
    }
    std::string label() const { return world.find("Rotulo")->get_component<Text>()->text; }
    float bar() const { return world.find("Barra")->get_component<Image>()->fill_amount(); }
    bool in_city() { return world.active_scene().name == "cidade"; }
};

TEST_F(LoadTest, AsynchronousModeShowsTheLoadsProgressTruncatedUntilTheNextSceneReplacesTheScreen)
{
    open("tela");
    tick(); // the start step starts the load and writes the percentage
    const Image& b = *world.find("Barra")->get_component<Image>();
    EXPECT_EQ(b.type, Image::Type::Filled);
    EXPECT_EQ(b.fill_method, Image::FillMethod::Horizontal);
    EXPECT_EQ(b.fill_origin, 0);
    EXPECT_EQ(load()->textoOriginal, "Carregando");
    ASSERT_EQ(scenes().pending_loads().size(), 1u);
    const SceneLoad& op = *scenes().pending_loads().front();

    std::vector<int> shown;
    bool saw_fraction_above_half = false;
    // The cap of 50 ends the test if the load never finishes.
    while (!in_city() && shown.size() < 50) {
        // The frame tick shows what the routine stored in the frame before; the routine
        // then stores what the load reported at the end of that frame.
        const float progress = op.progress();
        // Both values are taken before the tick, because the tick shows the old percentage and
        // then stores a new one.
        const int before = load()->progresso;
        tick();
        if (in_city())
            break;
        EXPECT_EQ(label(), "Carregando " + std::to_string(before) + "%");
        EXPECT_FLOAT_EQ(bar(), static_cast<float>(before) / 100.0f);
        const int p = load()->progresso;
        EXPECT_EQ(p, static_cast<int>(progress * 100.0f));
        // Without a fraction of at least a half, truncating and rounding would agree: 57.6 must
        // give 57, not 58.
        saw_fraction_above_half |= progress * 100.0f - static_cast<float>(p) >= 0.5f;
        shown.push_back(p);
    }
    EXPECT_TRUE(in_city());
    EXPECT_TRUE(saw_fraction_above_half); // truncated, not rounded
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(std::set<int>(shown.begin(), shown.end()).size(), 5u); // the percentage moves
    EXPECT_NE(world.find("Rua6"), nullptr);
}

TEST_F(LoadTest, FixedTimeFillsWithTheGameTimeAndLoadsWhenTheTimeIsUp)
{
    frame_seconds = 0.1f;
    open("tela_fixa");
    std::vector<int> shown;
    for (int frame = 1; frame <= 20; ++frame) {
        tick();
        ASSERT_FALSE(in_city()) << "frame " << frame;
        // The fill uses the game time since the world started, not since the screen opened: 0.1 s
        // of 2 s shows 5 in the first frame, and 20 frames reach 100.
        const int expected = static_cast<int>(std::min(static_cast<float>(world.time().since_start) / 2.0f, 1.0f) * 100.0f);
        EXPECT_EQ(load()->progresso, expected);
        EXPECT_EQ(label(), "Carregando " + std::to_string(expected) + "%");
        shown.push_back(load()->progresso);
    }
    EXPECT_EQ(shown.front(), 5);
    EXPECT_EQ(shown.back(), 100); // 2 s of game time
    // The start step ran in the first frame, at 0.1 s: the wait ends 2 s later.
    tick();
    EXPECT_TRUE(in_city());
}

TEST_F(LoadTest, AFixedTimeScreenThatStartsLateShowsAllAndStillWaitsItsTime)
{
    frame_seconds = 0.25f;
    // The 10 s already played exceed the fixed 2 s, so the fill is capped at 100 from the first
    // tick. The wait still counts from the start step: that tick ends at 10.25 s, 1.75 s more is
    // too early, and 12.25 s changes the scene.
    advance(10.0f);
    open("tela_fixa");
    tick();
    EXPECT_EQ(load()->progresso, 100);
    EXPECT_EQ(label(), "Carregando 100%");
    EXPECT_FLOAT_EQ(bar(), 1.0f);
    advance(1.75f);
    EXPECT_FALSE(in_city());
    tick();
    EXPECT_TRUE(in_city());
}

TEST_F(LoadTest, FixedTimeEdges)
{
    // Truncation: 0.999 of the time shows 99.
    world.time().maximum_delta = 1.0f;
    open("tela_um");
    // A single frame this long needs the raised maximum delta above. 0.999 s of 1 s is 99.9
    // percent, shown as 99.
    world.frame(0.999f);
    EXPECT_EQ(load()->progresso, 99);
    EXPECT_EQ(label(), "Carregando 99%");

    // No wait: all at once, and the scene changes at the end of the next frame.
    open("tela_zero");
    tick();
    EXPECT_EQ(load()->progresso, 100);
    EXPECT_FALSE(in_city());
    tick();
    EXPECT_TRUE(in_city());

    // A label that the scene left empty shows the space before the number.
    open("tela_vazia");
    tick();
    EXPECT_EQ(label(), " " + std::to_string(load()->progresso) + "%");
    // The time carried over from the earlier screens lies between 1 s and 1.2 s, and against 2 s
    // that gives a number in the fifties.
    EXPECT_EQ(label().substr(0, 2), " 5"); // the game time is past 1 s: more than half
}

TEST_F(LoadTest, AnotherModeValueLoadsNothingAndShowsTheStoredPercentage)
{
    frame_seconds = 0.25f;
    open("tela_outro");
    // Far longer than any fixed wait used here, so a load by time would have happened. The 42
    // comes from the scene file and nothing overwrites it.
    advance(10.0f);
    EXPECT_FALSE(in_city());
    EXPECT_TRUE(scenes().pending_loads().empty());
    EXPECT_EQ(label(), "Carregando 42%");
    EXPECT_FLOAT_EQ(bar(), 0.42f);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(LoadTest, AHostileTargetLogsOnceAndTheScreenStays)
{
    open("tela_hostil");
    // Thirty ticks with a single log line show that the refused load is not tried again each
    // frame.
    tick(30);
    EXPECT_EQ(world.active_scene().name, "tela_hostil");
    EXPECT_EQ(label(), "Carregando 0%");
    ASSERT_EQ(log_lines().size(), 1u);
    EXPECT_EQ(log_lines()[0], "Scene \"../cidade\" is not one of the game's scenes; nothing is loaded");
}

TEST_F(LoadTest, WithoutLabelAndBarTheLoadStillRuns)
{
    open("tela_sem_rotulo");
    // Missing label and bar references are skipped without a log line, and the same cap guards
    // against a load that never ends.
    for (int i = 0; i < 50 && !in_city(); ++i)
        tick();
    EXPECT_TRUE(in_city());
    EXPECT_TRUE(log_lines().empty());
}

}
