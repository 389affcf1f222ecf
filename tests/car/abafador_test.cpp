/*
 * Checks that a button click switches an audio source between two volumes, and what still works
 * when a reference is missing. The fixture wires the component up, and each test adjusts it before
 * making the car live and ticking frames.
 */
#include "car/abafador.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class AbafadorTest : public WorldTest {
protected:
    GameObject& carro = make("Carro");
    AudioSource& escape = carro.add_component<AudioSource>();
    GameObject& hud = make("Abafar");
    Button& button = hud.add_component<Button>();
    Abafador& muffler = carro.add_component<Abafador>();

    // Only the button's object goes live here. The car is left to the tests, so they can change
    // volumes or references before its start step runs.
    AbafadorTest()
    {
        muffler.Audio.reset(&escape);
        muffler.Botao.reset(&button);
        live(hud);
    }
};

TEST_F(AbafadorTest, EachClickSwitchesBetweenTheTwoVolumes)
{
    EXPECT_EQ(muffler.Volume1, 0.1f);
    EXPECT_EQ(muffler.Volume2, 1.0f);
    muffler.Volume2 = 0.8f;
    live(carro);
    tick();
    EXPECT_EQ(escape.volume(), 0.1f) << "muffled from the first frame";
    button.click();
    EXPECT_EQ(escape.volume(), 0.1f) << "applied at the next frame";
    tick();
    EXPECT_EQ(escape.volume(), 0.8f);
    button.click();
    tick();
    EXPECT_EQ(escape.volume(), 0.1f);
    escape.set_volume(0.5f);
    tick();
    EXPECT_EQ(escape.volume(), 0.1f) << "written every frame";
}

// The failed start leaves the frame step running, so Volume1 is still applied until the audio
// reference goes too.
TEST_F(AbafadorTest, AMissingReferenceStopsItsStep)
{
    muffler.Botao.reset();
    live(carro);
    tick();
    EXPECT_TRUE(logged("Abafador.start failed: missing Button reference (Carro)"));
    button.click();
    tick();
    EXPECT_EQ(escape.volume(), 0.1f) << "no binding, the volume stays at Volume1";
    EXPECT_EQ(button.on_click.listener_count(), 0u);

    muffler.Audio.reset();
    tick();
    EXPECT_TRUE(logged("Abafador.update failed: missing AudioSource reference (Carro)"));
}

}
