#include "car/leds.h"
#include "tests/support/world_fixture.h"

#include <string>

using namespace av;
using namespace av::test;

namespace {

class LedsTest : public WorldTest {
protected:
    GameObject& carro = make("Carro");
    GameObject& esq = make("PiscaEsq", &carro);
    GameObject& dir = make("PiscaDir", &carro);
    GameObject& freio = make("Freio", &carro);
    GameObject& farois = make("Farois", &carro);
    Leds& leds = carro.add_component<Leds>();

    LedsTest()
    {
        leds.LuzPiscaEsq.reset(&esq);
        leds.LuzPiscaDir.reset(&dir);
        leds.LuzFreio.reset(&freio);
        leds.LuzesNormais.reset(&farois);
    }
    void start()
    {
        live(carro);
        tick();
    }
    // A frame in which the keys went down (and are let go after it).
    void tap(std::initializer_list<const char*> keys)
    {
        for (const char* k : keys)
            world.keyboard().press(k);
        tick();
        for (const char* k : keys)
            world.keyboard().release(k);
    }
    // The light at the end of each of the next frames: '#' lit, '.' dark.
    std::string frames_of(GameObject& light, int frames)
    {
        std::string out;
        for (int i = 0; i < frames; ++i) {
            tick();
            out += light.active_self() ? '#' : '.';
        }
        return out;
    }
};

// The light at the end of each frame from the press on, for three cycles: dark
// through half the period, lit after it, dark again in the frame that ends it.
TEST_F(LedsTest, TheBlinkCycleFollowsThePeriodInFrames)
{
    struct Case {
        int period;
        int dark, lit, dark_end; // one cycle
    };
    const Case cases[] = {{50, 25, 24, 1}, {51, 25, 25, 1}, {3, 1, 1, 1}, {4, 2, 1, 1},
                          {2, 2, 0, 0},    {1, 1, 0, 0},    {0, 1, 0, 0}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        leds.Tempo = c.period;
        const std::string cycle = std::string(c.dark, '.') + std::string(c.lit, '#') + std::string(c.dark_end, '.');
        tap({"q"});
        std::string seen = esq.active_self() ? "#" : ".";
        seen += frames_of(esq, 3 * static_cast<int>(cycle.size()) - 1);
        EXPECT_EQ(seen, cycle + cycle + cycle);
        EXPECT_EQ(dir.active_self(), false);
        tap({"q"}); // off again
        EXPECT_FALSE(esq.active_self());
        EXPECT_FALSE(leds.LigDeslPiscaEsq);
    }
}

TEST_F(LedsTest, TheSignalKeysSwitchEachOtherOff)
{
    leds.Tempo = 4; // lit at count 3
    start();
    tap({"q", "e"});
    EXPECT_TRUE(leds.LigDeslPiscaDir) << "left is handled first, right second";
    EXPECT_FALSE(leds.LigDeslPiscaEsq);
    EXPECT_EQ(leds.Contagem, 1.0f);

    tick(2); // count 3: right lit
    ASSERT_TRUE(dir.active_self());
    tap({"q"});
    EXPECT_FALSE(dir.active_self()) << "dark in the same frame";
    EXPECT_FALSE(leds.LigDeslPiscaDir);
    EXPECT_TRUE(leds.LigDeslPiscaEsq);
    EXPECT_EQ(leds.Contagem, 1.0f) << "the counter restarts";
    EXPECT_EQ(frames_of(esq, 3), ".#.") << "the left signal starts with its dark half";

    tick(); // count 1 of the next cycle
    tick(); // count 2
    tick(); // count 3: lit
    ASSERT_TRUE(esq.active_self());
    tap({"q"});
    EXPECT_FALSE(esq.active_self());
    EXPECT_FALSE(leds.LigDeslPiscaEsq);
    EXPECT_FALSE(leds.LigDeslPiscaDir);
}

TEST_F(LedsTest, BrakeFollowsItsKeyAtOnceAndHeadlightsOneFrameLate)
{
    start();
    world.keyboard().press("s");
    tick();
    EXPECT_TRUE(freio.active_self());
    tick();
    EXPECT_TRUE(freio.active_self()) << "while held";
    world.keyboard().release("s");
    tick();
    EXPECT_FALSE(freio.active_self());

    tap({"l"});
    EXPECT_TRUE(leds.LigDeslLuzes);
    EXPECT_FALSE(farois.active_self());
    tick();
    EXPECT_TRUE(farois.active_self());
    tap({"l"});
    EXPECT_TRUE(farois.active_self());
    tick();
    EXPECT_FALSE(farois.active_self());
}

// The pause stops the game's clock: the keys of the lights do nothing then, and a
// signal that blinks stands as it is until the clock goes on.
TEST_F(LedsTest, WhileTheClockStandsStillTheLightsTakeNoKeys)
{
    start();
    tap({"e"});
    const std::string before = frames_of(dir, 40);
    ASSERT_TRUE(before.find('#') != std::string::npos && before.find('.') != std::string::npos) << before;
    world.time().scale = 0.0f;
    const bool lit = dir.active_self();
    tap({"q"});
    tap({"l"});
    world.keyboard().press("s");
    EXPECT_EQ(frames_of(dir, 40), std::string(40, lit ? '#' : '.'));
    world.keyboard().release("s");
    EXPECT_FALSE(esq.active_self());
    EXPECT_FALSE(freio.active_self());
    EXPECT_FALSE(farois.active_self());
    EXPECT_TRUE(leds.LigDeslPiscaDir);
    EXPECT_FALSE(leds.LigDeslLuzes);

    world.time().scale = 1.0f;
    EXPECT_NE(frames_of(dir, 40).find(lit ? '.' : '#'), std::string::npos) << "blinking again";
    tap({"l"});
    EXPECT_TRUE(leds.LigDeslLuzes);
}

TEST_F(LedsTest, TheStartResetsTheSwitchesAndGetsIntoTheCar)
{
    leds.EstaNoCarro = false;
    leds.LigDeslLuzes = true;
    leds.LigDeslPiscaEsq = true;
    start();
    EXPECT_TRUE(leds.EstaNoCarro);
    EXPECT_FALSE(leds.LigDeslLuzes);
    EXPECT_FALSE(leds.LigDeslPiscaEsq);
    EXPECT_FALSE(farois.active_self());
    EXPECT_FALSE(esq.active_self());

    // Out of the car only the headlights are applied; keys do nothing.
    world.keyboard().press("s");
    tick();
    ASSERT_TRUE(freio.active_self());
    leds.EstaNoCarro = false;
    leds.LigDeslLuzes = true;
    world.keyboard().release("s");
    tap({"q"});
    EXPECT_TRUE(farois.active_self());
    EXPECT_FALSE(leds.LigDeslPiscaEsq);
    EXPECT_TRUE(freio.active_self()) << "left as it was";
}

TEST_F(LedsTest, AMissingLightStopsTheFrameStepAtItsFirstUse)
{
    start();
    leds.LuzesNormais.reset();
    tap({"q"});
    EXPECT_FALSE(leds.LigDeslPiscaEsq) << "stopped before the signals";
    EXPECT_TRUE(logged("Leds.update failed: missing GameObject reference (Carro)"));

    leds.LuzesNormais.reset(&farois);
    leds.LuzPiscaDir.reset();
    world.keyboard().press("s");
    tap({"q"});
    EXPECT_TRUE(leds.LigDeslPiscaEsq);
    EXPECT_EQ(leds.Contagem, 1.0f) << "the left blink step ran";
    EXPECT_FALSE(freio.active_self()) << "the dark right signal's light was needed before the brake";
}

}
