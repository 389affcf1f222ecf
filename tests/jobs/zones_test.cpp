/*
 * Runs two scene components tick by tick: one shows a button while its object is near a point, the
 * other lowers a number until its button appears. The fixtures build a small object tree, wire the
 * references and bring it live; the tests then set public fields, run ticks and read the button,
 * the label or the captured log. Both components write their result again on later ticks, so some
 * tests undo it in between to see it return. The pt_BR locale gives the decimal commas in the
 * expected texts.
 */
#include "engine/platform/number_format.h"
#include "engine/ui/widgets.h"
#include "jobs/contagem.h"
#include "jobs/distancia.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class DistanciaTest : public WorldTest {
protected:
    GameObject& root = make("Rua");
    GameObject& carro = make("Carro", &root);
    GameObject& ponto = make("Ponto");
    GameObject& botao = make("Botao");
    Distancia& proximity = carro.add_component<Distancia>();

    DistanciaTest()
    {
        format::set_locale("pt_BR");
        // Only the parent is moved. A distance taken from the car's local position would start at
        // x = 0 and miss the expected values.
        root.transform.set_position({1.0f, 0.0f, 0.0f});
        carro.transform.set_local_position({0.0f, 0.0f, 0.0f});
        proximity.PontoB.reset(&ponto);
        proximity.Botao.reset(&botao);
        botao.set_active(false);
        for (GameObject* o : {&root, &ponto, &botao})
            live(*o);
    }
};

// World positions: the car sits at x = 1 through its parent.
TEST_F(DistanciaTest, ShowsTheButtonUpToAndAtTheDistanceAndLogsItEveryFrame)
{
    struct Case {
        Vec3 point;
        float limit;
        bool shown;
        const char* line;
    };
    // With the car at x = 1, the point (4, 4, 0) is (3, 4, 0) away, which gives 5. The limit is
    // inclusive: 5 against 5 shows, 5 against 4.99 hides, and a negative limit can never be met.
    const Case cases[] = {
        {{4.0f, 4.0f, 0.0f}, 5.0f, true, "5"},        // exactly at the limit
        {{4.0f, 4.0f, 0.0f}, 4.99f, false, "5"},
        {{1.0f, 0.0f, 2.5f}, 5.0f, true, "2,5"},
        {{1.0f, 0.0f, 0.0f}, 0.0f, true, "0"},         // on the point, with a limit of 0
        {{1.0f, -7.25f, 0.0f}, -1.0f, false, "7,25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ponto.transform.set_position(c.point);
        proximity.Distacia = c.limit;
        log::clear_captured();
        tick();
        EXPECT_EQ(botao.active_self(), c.shown);
        EXPECT_EQ(log_lines(), std::vector<std::string>{c.line}) << "the number alone on its line";
    }
}

TEST_F(DistanciaTest, WritesTheFlagEveryFrame)
{
    ponto.transform.set_position({1.0f, 1.0f, 0.0f});
    proximity.Distacia = 2.0f;
    tick();
    botao.set_active(false);
    tick();
    EXPECT_TRUE(botao.active_self());
    tick(2);
    // One line for each of the 1 + 1 + 2 ticks.
    EXPECT_EQ(count_logged("1"), 4u);
}

TEST_F(DistanciaTest, AMissingReferenceStopsAtItsStep)
{
    proximity.Distacia = 100.0f;
    proximity.Botao.reset();
    tick();
    EXPECT_EQ(log_lines().front(), "1") << "the distance is logged before the button is needed";
    EXPECT_TRUE(logged("Distancia.update failed: missing GameObject reference (Rua/Carro)"));

    log::clear_captured();
    proximity.Botao.reset(&botao);
    // Without the point the update fails before it logs a distance or reaches the button, which
    // keeps the hidden state from the fixture.
    proximity.PontoB.reset();
    tick();
    EXPECT_EQ(log_lines(), std::vector<std::string>{"Distancia.update failed: missing GameObject reference (Rua/Carro)"});
    EXPECT_FALSE(botao.active_self());
}

class ContagemTest : public WorldTest {
protected:
    GameObject& painel = make("Painel");
    GameObject& botao = make("Botao", &painel);
    GameObject& rotulo = make("Rotulo", &painel);
    Text& label = rotulo.add_component<Text>();
    Contagem& countdown = painel.add_component<Contagem>();

    ContagemTest()
    {
        format::set_locale("pt_BR");
        frame_seconds = 0.02f; // one fixed tick a frame
        label.text = "Aguarde";
        botao.set_active(false);
        countdown.Botao.reset(&botao);
        countdown.TextoContador.reset(&label);
        live(painel);
        tick(); // the start; fixed ticks begin with the next frame
    }
};

TEST_F(ContagemTest, ShowsTheButtonWhenTheCountRunsOut)
{
    struct Case {
        float start;
        int ticks_to_show;
    };
    // Each fixed tick subtracts 10, and the button shows once the result is 1 or less: 11 becomes
    // 1 at the first tick, while 11.5 passes through 1.5 and needs a second.
    const Case cases[] = {{11.0f, 1}, {1.0f, 1}, {-40.0f, 1}, {11.5f, 2}, {21.0f, 2}, {21.5f, 3}, {51.0f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        botao.set_active(false);
        label.text = "Aguarde";
        countdown.NumeroContador = c.start;
        tick(c.ticks_to_show - 1);
        EXPECT_FALSE(botao.active_self());
        EXPECT_EQ(label.text, "Aguarde") << "untouched while counting";
        EXPECT_EQ(countdown.NumeroContador, c.start - 10.0f * static_cast<float>(c.ticks_to_show - 1));
        tick();
        EXPECT_TRUE(botao.active_self());
        // The number returns to 1 however far it fell: -40 is lowered to -50 and still ends here.
        EXPECT_EQ(countdown.NumeroContador, 1.0f);
        EXPECT_EQ(label.text, "1,0");
    }
}

TEST_F(ContagemTest, CountsInFixedTicksNotFrames)
{
    countdown.NumeroContador = 41.0f;
    frame_seconds = 0.06f; // three fixed ticks a frame
    tick();
    EXPECT_EQ(countdown.NumeroContador, 11.0f);
    EXPECT_FALSE(botao.active_self());
    frame_seconds = 0.01f;
    tick();
    EXPECT_EQ(countdown.NumeroContador, 11.0f) << "half a fixed step: no tick yet";
    tick();
    EXPECT_TRUE(botao.active_self());
}

TEST_F(ContagemTest, OnceRunOutTheButtonAndLabelAreRewrittenAtEveryFixedTick)
{
    countdown.NumeroContador = 5.0f;
    tick();
    botao.set_active(false);
    label.text = "outro";
    // This tick starts from 1, drops to -9 and so meets the end condition again.
    tick();
    EXPECT_TRUE(botao.active_self());
    EXPECT_EQ(label.text, "1,0");
    EXPECT_EQ(countdown.NumeroContador, 1.0f);
}

TEST_F(ContagemTest, WithoutTheButtonTheCountStaysLoweredAndTheLabelUntouched)
{
    countdown.Botao.reset();
    countdown.NumeroContador = 5.0f;
    tick();
    // The subtraction comes before the button is used, the reset to 1 and the label after it. A
    // failure in between leaves -5, and the next tick lowers that to -15.
    EXPECT_EQ(countdown.NumeroContador, -5.0f);
    EXPECT_EQ(label.text, "Aguarde");
    EXPECT_TRUE(logged("Contagem.fixed_update failed: missing GameObject reference (Painel)"));
    tick();
    EXPECT_EQ(countdown.NumeroContador, -15.0f);
}

}
