/*
 * Drives cars through trigger volumes in a physics world and checks what Trigger and CONTADOR do
 * on an entry and an exit. ZoneTest supplies the world, the cars and the volumes; the two fixtures
 * built on it add the component under test. Cars move only by having their position set, so an
 * enter or leave shows after the tick that follows the move. A checkpoint's fields have to be
 * filled before live() and the first tick, because its start reads them; ContadorTest leaves that
 * step to arm().
 */
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "jobs/contador.h"
#include "jobs/trigger.h"
#include "tests/support/world_fixture.h"

#include <vector>

using namespace av;
using namespace av::test;

namespace {

// A world with physics at one step a frame; cars are kinematic boxes moved by code.
class ZoneTest : public WorldTest {
protected:
    PhysicsWorld physics{world};

    // A frame as long as the physics step lets a single tick() carry a move through to its trigger
    // event.
    ZoneTest() { frame_seconds = world.time().fixed_delta; }

    GameObject& car(const std::string& name, Vec3 position, const std::string& tag = "Untagged")
    {
        GameObject& o = make(name);
        o.tag = tag;
        o.transform.set_position(position);
        // Kinematic, so that neither gravity nor contacts shift the car from where a test puts it.
        o.add_component<Rigidbody>().is_kinematic = true;
        o.add_component<BoxCollider>();
        live(o);
        return o;
    }
    BoxCollider& volume(GameObject& o, Vec3 size)
    {
        auto& c = o.add_component<BoxCollider>();
        c.set_size(size);
        c.set_trigger(true);
        return c;
    }
};

class TriggerTest : public ZoneTest {
protected:
    GameObject& zona = make("Zona");
    GameObject& botao = make("BotaoTrabalho");
    Trigger& trigger = zona.add_component<Trigger>();

    TriggerTest()
    {
        volume(zona, Vec3(6.0f));
        trigger.Objeto.reset(&botao);
        botao.set_active(false);
        live(zona);
        live(botao);
    }
};

TEST_F(TriggerTest, ShowsTheObjectWhileSomethingIsInsideUntilTheFirstLeaves)
{
    GameObject& a = car("Jogador", {20.0f, 0.0f, 0.0f}, "Player");
    GameObject& b = car("Caixa", {-20.0f, 0.0f, 0.0f}, "Qualquer");
    tick();
    EXPECT_FALSE(botao.active_self());
    a.transform.set_position({1.0f, 0.0f, 0.0f});
    tick();
    EXPECT_TRUE(botao.active_self());
    b.transform.set_position({-1.0f, 0.0f, 0.0f}); // any collider counts, whatever its tag
    // Hidden by hand first: if it shows again after the tick, the second car's entry did it and
    // not the first car's.
    botao.set_active(false);
    tick();
    EXPECT_TRUE(botao.active_self());
    a.transform.set_position({20.0f, 0.0f, 0.0f});
    tick();
    EXPECT_FALSE(botao.active_self()) << "hidden although the second is still inside";
    // The car still inside causes no new entry, so further frames must not bring the object back.
    tick(3);
    EXPECT_FALSE(botao.active_self());
    b.transform.set_position({-20.0f, 0.0f, 0.0f});
    tick();
    EXPECT_FALSE(botao.active_self());
}

TEST_F(TriggerTest, WithoutAnObjectTheEventFailsAndTheGameGoesOn)
{
    // The failure surfaces when a car enters, as a log line that names the component, the event
    // and the zone's object; the tick itself still returns.
    trigger.Objeto.reset();
    car("Jogador", {0.0f, 0.0f, 0.0f});
    tick();
    EXPECT_TRUE(logged("Trigger.on_trigger_enter failed: missing GameObject reference (Zona)"));
}

class ContadorTest : public ZoneTest {
protected:
    GameObject& checkpoint = make("Checkpoint");
    GameObject& arco = make("Arco", &checkpoint);
    GameObject& apagado = make("Apagado", &checkpoint);
    GameObject& hud = make("HUD");
    Image& image = hud.add_component<Image>();
    AudioSource& sound = checkpoint.add_component<AudioSource>();
    CONTADOR& contador = checkpoint.add_component<CONTADOR>();
    BoxCollider& own = volume(checkpoint, Vec3(4.0f));
    BoxCollider& child = volume(arco, Vec3(1.0f));
    // Turns false once the checkpoint is destroyed, which lets a test ask whether the object is
    // still there without touching it.
    Ref<GameObject> alive{checkpoint};

    ContadorTest()
    {
        volume(apagado, Vec3(1.0f));
        // An inactive child with a collider of its own, there to show that the start's collection
        // passes it over.
        apagado.set_active(false);
        contador._Imagem.reset(&image);
        live(hud);
    }
    static std::shared_ptr<AudioClip> clip(float seconds)
    {
        const int rate = 1000;
        // The length follows from the sample count: at 1000 samples a second, clip(0.5f) holds 500
        // of them.
        return AudioClip::from_samples(std::vector<std::int16_t>(static_cast<std::size_t>(seconds * rate), 100), 1,
                                       rate, "sino");
    }
    void arm(float clip_seconds, float image_seconds = 1.0f)
    {
        contador.AudioImagem = clip(clip_seconds);
        contador.TempoDaImagem = image_seconds;
        live(checkpoint);
        tick();
    }
    // Frames until the image is hidden again, counting the frame of the entry.
    int frames_while_shown()
    {
        int frames = 0;
        // The cap of 1000 frames ends the loop when the image never hides, so such a failure shows
        // as a wrong count and not as a hang.
        while (image.enabled() && frames < 1000) {
            tick();
            ++frames;
        }
        return frames;
    }
};

TEST_F(ContadorTest, TheStartHidesTheImageAndCollectsTheActiveColliders)
{
    GameObject& outro = make("Outro");
    contador.emissorSom.reset(&outro.add_component<AudioSource>());
    // Both fields get values from another object beforehand, so the checks below can tell a list
    // that was replaced from one that was added to: two colliders, neither of them this one.
    contador.Colisores = {Ref<Collider>(outro.add_component<BoxCollider>())};
    live(outro);
    arm(2.0f);
    EXPECT_FALSE(image.enabled());
    EXPECT_EQ(contador.emissorSom.get(), &sound) << "the scene's value is overwritten";
    EXPECT_EQ(sound.clip, contador.AudioImagem);
    ASSERT_EQ(contador.Colisores.size(), 2u) << "not the one on an inactive child";
    EXPECT_EQ(contador.Colisores[0].get(), &own);
    EXPECT_EQ(contador.Colisores[1].get(), &child);
    EXPECT_FALSE(sound.is_playing());
}

TEST_F(ContadorTest, AnEntryShowsTheImagePlaysOnceAndSwitchesTheVolumeOff)
{
    arm(3.0f);
    GameObject& a = car("Jogador", {0.0f, 0.0f, 0.0f}, "Player");
    tick();
    EXPECT_TRUE(image.enabled());
    EXPECT_TRUE(sound.is_playing());
    ASSERT_EQ(sound.voices().size(), 1u);
    EXPECT_TRUE(sound.voices()[0].one_shot);
    EXPECT_FALSE(own.enabled());
    EXPECT_FALSE(child.enabled());
    EXPECT_EQ(world.routine_count(), 1u);

    // Once fired, the volume reports no further entries.
    a.transform.set_position({30.0f, 0.0f, 0.0f});
    // The first car has to be seen outside before it returns, or its coming back would not be a
    // new entry.
    tick();
    car("Outro", {0.0f, 0.0f, 0.0f});
    a.transform.set_position({0.0f, 0.0f, 0.0f});
    tick();
    EXPECT_EQ(world.routine_count(), 1u);
    EXPECT_EQ(sound.voices().size(), 1u);
}

// The image shows for TempoDaImagem; the object goes when the sound has played to
// its end, or at once when the clip is no longer than the image time. Times are
// measured from the frame of the entry, to within the frame that ends the wait.
TEST_F(ContadorTest, TheObjectGoesWhenTheSoundHasPlayedOut)
{
    struct Case {
        float clip, image;
    };
    // In order: the object goes 2 s after the image hides, in the same frame, in the same frame
    // again (equal times count as no longer), and 1.5 s after.
    const Case cases[] = {{3.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {2.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip << " image " << c.image);
        // Each case destroys its checkpoint, so each builds its own. The fixture's one stays out
        // of play because arm() is not called here.
        GameObject& cp = make("Checkpoint");
        Image& img = make("Imagem", &cp).add_component<Image>();
        cp.add_component<AudioSource>();
        auto& k = cp.add_component<CONTADOR>();
        volume(cp, Vec3(4.0f));
        k._Imagem.reset(&img);
        k.AudioImagem = clip(c.clip);
        k.TempoDaImagem = c.image;
        Ref<GameObject> ref(cp);
        live(cp);
        // Starting 30 m away and ticking once keeps the entry out of the setup, so it falls in the
        // next tick, whose time is taken as the start of the wait.
        GameObject& a = car("Jogador", {30.0f, 0.0f, 0.0f});
        tick();
        a.transform.set_position({0.0f, 0.0f, 0.0f});
        tick();
        ASSERT_TRUE(img.enabled());
        const double entry = world.time().since_start;
        // The reference is tested first because the image belongs to a child of the checkpoint and
        // goes with it; with a short clip both vanish in one tick, and img must not be read after
        // that.
        while (ref && img.enabled())
            tick();
        ASSERT_TRUE(ref || c.clip <= c.image);
        const double hidden = world.time().since_start;
        EXPECT_GE(hidden - entry, c.image - 1e-6);
        EXPECT_LE(hidden - entry, c.image + frame_seconds + 1e-6);
        while (ref) {
            EXPECT_FALSE(img.enabled());
            tick();
        }
        const double removed = world.time().since_start;
        if (c.clip <= c.image) {
            // With the object already gone the loop above never ticks, so the two times are the
            // same reading and can be compared exactly.
            EXPECT_EQ(removed, hidden) << "at the end of the frame that hides the image";
        } else {
            EXPECT_GE(removed - hidden, c.clip - c.image - 1e-6);
            EXPECT_LE(removed - hidden, c.clip - c.image + frame_seconds + 1e-6);
            EXPECT_GE(removed - entry, c.clip - 1e-6) << "not before the sound is over";
        }
        // Left at the origin, this car would set off the next case's checkpoint before that case's
        // own car arrives.
        world.destroy(a);
        tick();
    }
}

TEST_F(ContadorTest, TheWaitTakesTheImageTimeOfTheEntry)
{
    arm(3.0f, 0.5f);
    car("Jogador", {0.0f, 0.0f, 0.0f});
    tick();
    ASSERT_TRUE(image.enabled());
    // Changed while the wait is running: a routine that read the field again would keep the image
    // for about 2 s, not 0.5 s.
    contador.TempoDaImagem = 2.0f;
    const int frames = frames_while_shown();
    EXPECT_NEAR(frames * frame_seconds, 0.5f, frame_seconds * 1.01f);
}

TEST_F(ContadorTest, FailuresStopTheirStep)
{
    // Without a clip the sound fails: the image stays, the colliders stay enabled
    // and the routine ends, so the object is never removed.
    arm(1.0f);
    // Taken away only after the start has copied the clip to the source, so the start succeeds and
    // the failure comes from the entry's routine. The image is shown before the sound is played
    // and the colliders are switched off after it, hence the mixed state below.
    contador.emissorSom->clip = nullptr;
    car("Jogador", {0.0f, 0.0f, 0.0f});
    tick();
    EXPECT_TRUE(logged("CONTADOR.EsperarTempo failed: AudioSource.play_one_shot: no clip (Checkpoint)"));
    EXPECT_TRUE(image.enabled());
    EXPECT_TRUE(own.enabled());
    EXPECT_EQ(world.routine_count(), 0u);
    tick(200);
    EXPECT_TRUE(alive);
}

TEST_F(ContadorTest, WithoutAnImageTheStartStopsAtOnce)
{
    // The image is the first thing the start needs: the sound source and the collider list, which
    // it would fill next, are still empty afterwards.
    contador._Imagem.reset();
    arm(1.0f);
    EXPECT_TRUE(logged("CONTADOR.start failed: missing Image reference (Checkpoint)"));
    EXPECT_FALSE(contador.emissorSom);
    EXPECT_TRUE(contador.Colisores.empty());
}

}
