// Audio sources keep the game's time: when a clip has played out, what a paused or
// scaled clock does, one-shots, stopping, and falling silent with their object.
// These hold with any output, and with no audio system at all.
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/failure.h"
#include "tests/support/world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace av {
namespace {

class AudioSourceTest : public test::WorldTest {
protected:
    // A frame of 1/32 s adds up without rounding, so a clip of 0.5 s ends after 16.
    AudioSourceTest() { frame_seconds = 1.0f / 32.0f; }
    ~AudioSourceTest() override { use_output(std::nullopt); }

    // Silence is enough to keep time with; 1000 samples a second.
    static std::shared_ptr<AudioClip> clip(float seconds)
    {
        return AudioClip::from_samples(std::vector<std::int16_t>(static_cast<std::size_t>(std::lround(seconds * 1000))),
                                       1, 1000, "silence");
    }
    AudioSource& source(std::shared_ptr<AudioClip> c, GameObject* parent = nullptr, const char* name = "Car")
    {
        GameObject& o = make(name, parent);
        auto& s = o.add_component<AudioSource>();
        s.clip = std::move(c);
        if (!parent)
            live(o);
        return s;
    }
    // Frames run until the source has fallen silent.
    int frames_until_silent(const AudioSource& s, int limit = 100000)
    {
        int n = 0;
        for (; s.is_playing() && n < limit; ++n)
            tick();
        return n;
    }
    // Runs the world with the given output, or with no audio system.
    void use_output(std::optional<AudioSystem::Output> output)
    {
        if (m_audio)
            world.remove_system(*m_audio);
        m_audio.reset();
        if (output) {
            m_audio = std::make_unique<AudioSystem>(*output);
            world.add_system(*m_audio);
        }
    }

private:
    std::unique_ptr<AudioSystem> m_audio;
};

TEST_F(AudioSourceTest, PlaysOutInScaledGameTimeOnEveryOutput)
{
    struct Case {
        float seconds, time_scale, pitch;
        int frames;
    } cases[] = {
        {0.5f, 1.0f, 1.0f, 16}, {0.5f, 0.5f, 1.0f, 32}, {0.5f, 2.0f, 1.0f, 8},      {0.5f, 1.0f, 2.0f, 8},
        {0.5f, 1.0f, 0.5f, 32}, {0.1f, 1.0f, 1.0f, 4},  {1.0f / 32, 1.0f, 1.0f, 1},
    };
    using O = AudioSystem::Output;
    for (auto output : {std::optional<O>(), std::optional(O::Silent), std::optional(O::DefaultDevice),
                        std::optional(O::Loopback)}) {
        use_output(output);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "output " << (output ? int(*output) : -1) << ", clip " << c.seconds
                                            << " s, time scale " << c.time_scale << ", pitch " << c.pitch);
            world.time().scale = c.time_scale;
            AudioSource& s = source(clip(c.seconds));
            s.set_pitch(c.pitch);
            s.play();
            EXPECT_EQ(frames_until_silent(s), c.frames);
            world.destroy(s.game_object());
            tick();
        }
    }
}

TEST_F(AudioSourceTest, APausedClockHoldsTheSound)
{
    AudioSource& s = source(clip(0.5f));
    s.play();
    tick(6);
    world.time().scale = 0.0f;
    tick(200);
    EXPECT_TRUE(s.is_playing());
    world.time().scale = 1.0f;
    EXPECT_EQ(frames_until_silent(s), 10);
}

TEST_F(AudioSourceTest, ALoopPlaysUntilStopped)
{
    AudioSource& s = source(clip(0.1f));
    s.loop = true;
    s.play();
    tick(500);
    EXPECT_TRUE(s.is_playing());
    s.loop = false; // read at play(): the playing loop goes on
    tick();
    EXPECT_TRUE(s.is_playing());
    s.stop();
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioSourceTest, PlayStartsTheClipOverAndPitchChangesTheRest)
{
    AudioSource& s = source(clip(1.0f));
    s.play();
    tick(10);
    s.play();
    tick(16); // half of the restarted clip
    s.set_pitch(2.0f);
    EXPECT_EQ(frames_until_silent(s), 8);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClip)
{
    AudioSource& s = source(clip(0.5f));
    s.play();
    tick(4);
    s.play_one_shot(clip(1.0f)); // ends at frame 36
    tick(12);                    // the clip has played out; the one-shot goes on
    EXPECT_TRUE(s.is_playing());
    s.play(); // a restart leaves the one-shot alone: the clip ends at 32, the one-shot at 36
    EXPECT_EQ(frames_until_silent(s), 20);

    s.play_one_shot();
    s.play_one_shot(clip(2.0f));
    EXPECT_TRUE(s.is_playing());
    s.stop();
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioSourceTest, AMissingClip)
{
    AudioSource& s = source(nullptr);
    s.play(); // silence, as a source without a clip is
    EXPECT_FALSE(s.is_playing());
    EXPECT_THROW(s.play_one_shot(), Failure);
    EXPECT_THROW(s.play_one_shot(nullptr), Failure);
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioSourceTest, FallsSilentWithItsObject)
{
    use_output(AudioSystem::Output::Silent);
    GameObject& car = make("Car");
    AudioSource& awake = source(clip(0.1f), &car, "Exhaust");
    awake.loop = awake.play_on_awake = true;
    AudioSource& plain = source(clip(0.1f), &car, "Horn");
    plain.loop = true;
    live(car);
    plain.play();
    EXPECT_TRUE(awake.is_playing() && plain.is_playing());

    car.set_active(false);
    EXPECT_FALSE(awake.is_playing() || plain.is_playing());
    car.set_active(true);
    EXPECT_TRUE(awake.is_playing());  // plays again on enable
    EXPECT_FALSE(plain.is_playing()); // stays stopped

    awake.set_enabled(false);
    EXPECT_FALSE(awake.is_playing());
    awake.play();
    EXPECT_FALSE(awake.is_playing());
    EXPECT_TRUE(logged("AudioSource.play ignored: the source is not active (Car/Exhaust)"));
    awake.set_enabled(true);
    EXPECT_TRUE(awake.is_playing());

    plain.play();
    world.destroy(car, 1.0f);
    tick(16);
    EXPECT_TRUE(plain.is_playing()); // until the destroy is due
    const AudioSource* gone = &plain;
    tick(20);
    EXPECT_EQ(world.find("Car"), nullptr);
    // The system no longer reaches the destroyed sources (the sanitiser build would
    // catch a read of them in the next frames).
    const auto& listed = AudioSource::sounding();
    EXPECT_EQ(std::find(listed.begin(), listed.end(), gone), listed.end());
    tick(3);
}

TEST_F(AudioSourceTest, PlayingAnInactiveSourceIsIgnored)
{
    GameObject& o = make("Parked");
    o.set_active(false);
    auto& s = o.add_component<AudioSource>();
    s.clip = clip(1.0f);
    live(o);
    s.play();
    s.play_one_shot();
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(logged("AudioSource.play ignored: the source is not active (Parked)"));
    EXPECT_TRUE(logged("AudioSource.play_one_shot ignored: the source is not active (Parked)"));
}

TEST_F(AudioSourceTest, VolumeAndPitchStayInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float set, volume, pitch;
    } cases[] = {{0.1f, 0.1f, 0.1f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.05f}, {-0.5f, 0.0f, 0.05f},
                 {1.5f, 1.0f, 1.5f}, {9.0f, 1.0f, 4.0f},  {nan, 0.0f, 0.05f},  {inf, 1.0f, 4.0f}};
    AudioSource& s = source(nullptr);
    for (const Case& c : cases) {
        s.set_volume(c.set);
        s.set_pitch(c.set);
        EXPECT_EQ(s.volume(), c.volume) << c.set;
        EXPECT_EQ(s.pitch(), c.pitch) << c.set;
    }
}

}
}
