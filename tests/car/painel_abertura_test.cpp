/*
 * Checks panels that swing between two local orientations when a UI button is clicked. The first
 * frame after the objects go live runs the component's start, which finds the button object by
 * name and adds a click listener. A click only flips isOpened, and each update turns the
 * PortaMalas object part of the way to the pose that isOpened selects. The tests drive this
 * through the button, the world's clock and the log. A failed start does not stop the updates, so
 * several tests check the two apart.
 */
#include "car/painel_abertura.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "tests/support/world_fixture.h"

#include <cmath>
#include <string>

using namespace av;
using namespace av::test;

namespace {

class PainelTest : public WorldTest {
protected:
    // The references are initialised in this order, so each parent has to be declared before the
    // children and components that use it.
    GameObject& carro = make("Carro");
    GameObject& capo = make("Capo", &carro);
    GameObject& hud = make("HUD");
    GameObject& botao = make("CAPO1", &hud);
    Button& button = botao.add_component<Button>();
    CAPO& panel = carro.add_component<CAPO>();

    const Vec3 aberto{-60.0f, 0.0f, 0.0f};
    const Vec3 fechado{0.0f, 0.0f, 0.0f};

    PainelTest()
    {
        // RotacIncial is the pose sought while isOpened is true and RotacFinal the one sought
        // while it is false, whatever the names suggest.
        panel.RotacIncial = aberto;
        panel.RotacFinal = fechado;
        panel.PortaMalas.reset(&capo);
    }
    // Puts both trees in the scene, but the component's own start waits for the next frame. Names
    // and fields changed before that frame still count in the button lookup.
    void start()
    {
        live(hud);
        live(carro);
    }
    // Degrees still to go from the panel's local orientation to a pose.
    float left_to(const Vec3& pose) const { return angle_between(capo.transform.local_rotation(), euler(pose)); }
};

// The same orientation, up to the rounding of a renormalised quaternion.
::testing::AssertionResult same_rotation(const Quat& a, const Quat& b)
{
    // A quaternion and its negative are the same orientation, hence the absolute value. The
    // tolerance lets through about 0.16 degrees, since the angle is 2 * acos(1 - 1e-6).
    if (std::abs(glm::dot(a, b)) > 1.0f - 1e-6f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << angle_between(a, b) << " degrees apart";
}

TEST_F(PainelTest, ApproachesItsTargetExponentiallyAtAnyFrameRate)
{
    for (float fps : {60.0f, 30.0f}) {
        SCOPED_TRACE(fps);
        frame_seconds = 1.0f / fps;
        capo.transform.set_local_rotation(euler(aberto));
        panel.isOpened = false;
        // The second frame rate reuses the same started panel, with only its orientation and
        // isOpened put back.
        if (!panel.started())
            start();
        float previous = left_to(fechado);
        ASSERT_NEAR(previous, 60.0f, 1e-3f);
        for (int i = 0; i < static_cast<int>(fps); ++i) {
            tick();
            const float now = left_to(fechado);
            EXPECT_LT(now, previous) << "closer every frame";
            previous = now;
        }
        // Each frame covers a share of the remaining angle equal to the frame time. After one
        // second (59/60)^60 = 0.365 of it is left at 60 fps and (29/30)^30 = 0.362 at 30 fps, so
        // one band fits both. After two seconds both are near 0.13.
        EXPECT_NEAR(left_to(fechado) / 60.0f, 0.36f, 0.015f) << "after one second";
        tick(static_cast<int>(fps));
        EXPECT_NEAR(left_to(fechado) / 60.0f, 0.13f, 0.01f) << "after two seconds";
    }
}

TEST_F(PainelTest, AClickMidSwingTurnsBackFromWhereThePanelIs)
{
    start();
    tick(); // the start binds the button
    EXPECT_FALSE(panel.isOpened) << "a new panel seeks RotacFinal";
    button.click();
    EXPECT_TRUE(panel.isOpened);
    EXPECT_EQ(left_to(fechado), 0.0f) << "the click itself moves nothing";
    tick(40);
    const float toward_open = left_to(aberto);
    // Both distances must be clearly above zero, or the second click would not come in the middle
    // of a swing.
    ASSERT_GT(toward_open, 10.0f);
    ASSERT_GT(left_to(fechado), 10.0f);
    const Quat before = capo.transform.local_rotation();
    button.click();
    tick();
    // The remainder is measured after the step, so it is a little smaller than the one the step
    // was taken from. At 60 fps the ratio is 1 / (1 - 1/60) = 1.017, which the 1.1 covers.
    EXPECT_LT(angle_between(before, capo.transform.local_rotation()), left_to(fechado) * frame_seconds * 1.1f)
        << "no jump: one frame's share of what remains";
    EXPECT_GT(left_to(aberto), toward_open) << "heading back";
}

TEST_F(PainelTest, ALongFrameLandsOnTheTargetAndAPausedClockHoldsThePanel)
{
    // The cap on a frame's delta has to be raised first, or the long frames below would be cut
    // short and stop before the target.
    world.time().maximum_delta = 5.0f;
    start();
    tick();
    button.click();
    world.frame(1.0f);
    EXPECT_TRUE(same_rotation(capo.transform.local_rotation(), euler(aberto))) << "a factor of 1 reaches the target";
    button.click();
    world.frame(1.5f); // clamped to 1
    EXPECT_TRUE(same_rotation(capo.transform.local_rotation(), euler(fechado)));

    button.click();
    tick(10);
    const Quat moving = capo.transform.local_rotation();
    // A scale of 0 makes the frame's delta 0, so each step covers no part of the way.
    world.time().scale = 0.0f;
    // The panel was opening, and three clicks take isOpened through false and true to false. An
    // odd number is needed to see a change.
    button.click();
    button.click();
    button.click();
    tick(10);
    EXPECT_TRUE(same_rotation(capo.transform.local_rotation(), moving));
    EXPECT_FALSE(panel.isOpened) << "the clicks still flip the state";
}

TEST_F(PainelTest, TheOrientationIsLocalToThePanelsParent)
{
    carro.transform.set_rotation(euler({0.0f, 90.0f, 0.0f}));
    panel.RotacIncial = {0.0f, 0.0f, 30.0f};
    // Set in advance, so the panel seeks RotacIncial from its first frame without a click.
    panel.isOpened = true;
    world.time().maximum_delta = 5.0f;
    start();
    world.frame(1.0f);
    EXPECT_TRUE(same_rotation(capo.transform.local_rotation(), euler(panel.RotacIncial)));
    // World orientation is the parent's times the local one, in that order; swapping the factors
    // gives another result for these two axes.
    EXPECT_TRUE(same_rotation(capo.transform.rotation(), euler({0.0f, 90.0f, 0.0f}) * euler({0.0f, 0.0f, 30.0f})));
}

TEST_F(PainelTest, TwoPanelsLookingUpOneNameToggleTogether)
{
    GameObject& outro = make("OutroCarro");
    GameObject& capo2 = make("Capo", &outro);
    CAPO& second = outro.add_component<CAPO>();
    second.PortaMalas.reset(&capo2);
    live(outro);
    start();
    tick();
    button.click();
    EXPECT_TRUE(panel.isOpened);
    EXPECT_TRUE(second.isOpened);
    // Both components found the same CAPO1 object and each added a listener of its own, so one
    // click reaches both.
    EXPECT_EQ(button.on_click.listener_count(), 2u);
}

TEST_F(PainelTest, WithoutAnActiveButtonOfItsNameThePanelStaysAtRotacFinal)
{
    // A name that only looks alike, or an inactive button, is not found.
    botao.name = "CAPO";
    GameObject& escondido = make("CAPO1");
    escondido.add_component<Button>();
    escondido.set_active(false);
    live(escondido);
    // Begins away from RotacFinal, so that arriving there proves the update ran after the failed
    // start.
    capo.transform.set_local_rotation(euler(aberto));
    world.time().maximum_delta = 5.0f;
    start();
    world.frame(1.0f);
    EXPECT_TRUE(logged("CAPO.start failed: missing GameObject reference (Carro)"));
    EXPECT_TRUE(same_rotation(capo.transform.local_rotation(), euler(fechado))) << "the swing still runs";
    EXPECT_EQ(button.on_click.listener_count(), 0u);
}

TEST_F(PainelTest, AButtonObjectWithoutAWidgetStopsTheStart)
{
    GameObject& sem = make("CAPO1");
    live(sem);
    // Takes the fixture's button out of the lookup, leaving the object without a widget as the one
    // to be found.
    botao.name = "Outro";
    start();
    tick();
    EXPECT_TRUE(logged("CAPO.start failed: missing Button reference (Carro)"));
    EXPECT_EQ(panel.myButton.get(), &sem) << "the lookup step was done";
}

TEST_F(PainelTest, AButtonSetBeforeTheStartIsKept)
{
    GameObject& proprio = make("Proprio");
    Button& own = proprio.add_component<Button>();
    live(proprio);
    panel.myButton.reset(&proprio);
    start();
    tick();
    // The CAPO1 button is live and would have been found by name, but a reference already set
    // skips the lookup, so this click has no listener.
    button.click();
    EXPECT_FALSE(panel.isOpened);
    own.click();
    EXPECT_TRUE(panel.isOpened);
}

TEST_F(PainelTest, WithoutAPanelClicksStillFlipTheState)
{
    panel.PortaMalas.reset();
    start();
    tick(2);
    // The first tick runs the start and an update, so two ticks log two failures. The start does
    // not need PortaMalas, and the button is bound all the same.
    EXPECT_EQ(count_logged("CAPO.update failed: missing GameObject reference (Carro)"), 2u);
    button.click();
    EXPECT_TRUE(panel.isOpened);
}

// The six classes: each registered under its own name with the same fields, each
// bound to its own button name and to no other.
TEST_F(PainelTest, EachClassBindsToItsOwnButtonName)
{
    const std::pair<const char*, const char*> classes[] = {
        {"CAPO", "CAPO1"},
        {"PORTADIREITA", "PORTADIREITO"},
        {"PORTAESQUERDA", "PORTAESQUERDO"},
        {"PORTAATRASDIREITA", "PORTAATRASDIREITO1"},
        {"PORTAATRASESQUERDA", "PORTAATRASESQUERDO"},
        {"PortaMalaUno", "PortaMala"},
    };
    // Without this the fixture's button would be a second CAPO1 beside the one made below.
    botao.name = "unused";
    std::vector<Button*> buttons;
    for (auto& [cls, name] : classes) {
        GameObject& b = make(name, &hud);
        buttons.push_back(&b.add_component<Button>());
    }
    std::vector<PainelAbertura*> panels;
    for (auto& [cls, name] : classes) {
        const ComponentInfo* info = registry::find(cls);
        // Has to stop the test here, as info is dereferenced next.
        ASSERT_TRUE(info) << cls;
        std::vector<std::string> fields;
        for (auto& f : info->fields)
            fields.push_back(f.name);
        EXPECT_EQ(fields, (std::vector<std::string>{"ativarPitch", "RotacIncial", "RotacFinal", "PortaMalas", "myButton",
                                                    "PortaAberta", "PortaFechada", "isOpened"}));
        GameObject& painel = make(std::string("Painel") + cls, &carro);
        auto& c = static_cast<PainelAbertura&>(carro.add_component(info->create()));
        EXPECT_STREQ(c.class_name(), cls);
        c.PortaMalas.reset(&painel);
        panels.push_back(&c);
    }
    start();
    tick();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(classes[i].first);
        buttons[i]->click();
        for (std::size_t j = 0; j < panels.size(); ++j)
            EXPECT_EQ(panels[j]->isOpened, j == i);
        // The second click closes the panel again, so the next round begins with all of them
        // closed and j == i stays the whole expectation.
        buttons[i]->click();
    }
}

}
