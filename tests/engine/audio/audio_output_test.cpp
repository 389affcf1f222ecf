// What reaches the output, on OpenAL's loopback device: sound exactly while the
// source plays by game time, the gain of the volume, silence after stop and with
// the object, and where spatial sources are heard.
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "tests/support/world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace av {
namespace {

// 32000 Hz and frames of 1/32 s: each frame renders 1000 samples, which hold 16
// whole cycles of a 512 Hz tone, so a level measured over frames does not depend
// on where in its cycle the tone is.
constexpr int rate = 32000;
constexpr std::size_t samples_per_frame = 1000;

struct Level {
    double left = 0.0, right = 0.0;
    double both() const { return std::sqrt((left * left + right * right) / 2.0); }
};

class AudioOutputTest : public test::WorldTest {
protected:
    AudioOutputTest() : audio(AudioSystem::Output::Loopback, rate)
    {
        frame_seconds = 1.0f / 32.0f;
        world.add_system(audio);
    }
    ~AudioOutputTest() override { world.remove_system(audio); }

    static std::shared_ptr<AudioClip> tone(float seconds, float amplitude = 0.5f, double hertz = 512.0)
    {
        std::vector<std::int16_t> s(static_cast<std::size_t>(std::lround(seconds * rate)));
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::int16_t>(
                std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hertz * i / rate)));
        return AudioClip::from_samples(std::move(s), 1, rate, "tone");
    }
    AudioSource& source(std::shared_ptr<AudioClip> clip, const char* name = "Source")
    {
        GameObject& o = make(name);
        auto& s = o.add_component<AudioSource>();
        s.clip = std::move(clip);
        live(o);
        return s;
    }
    // Runs frames and renders what each one sends out; the level of the last frames.
    Level run(int frames = 1)
    {
        Level level;
        for (int f = 0; f < frames; ++f) {
            tick();
            level = render();
        }
        return level;
    }
    Level render()
    {
        std::vector<float> out(2 * samples_per_frame);
        audio.render(out);
        Level l;
        for (std::size_t i = 0; i < samples_per_frame; ++i) {
            l.left += double(out[2 * i]) * out[2 * i];
            l.right += double(out[2 * i + 1]) * out[2 * i + 1];
        }
        l.left = std::sqrt(l.left / samples_per_frame);
        l.right = std::sqrt(l.right / samples_per_frame);
        return l;
    }
    static bool audible(const Level& l) { return l.both() > 0.01; }
    static bool silent(const Level& l) { return l.both() < 1e-5; }

    AudioSystem audio;
};

TEST_F(AudioOutputTest, Outputs)
{
    ASSERT_TRUE(audio.has_output()) << "ALC_SOFT_loopback is missing; the output tests cannot run";
    EXPECT_EQ(audio.output_name(), "loopback");
    EXPECT_EQ(audio.sample_rate(), rate);
    EXPECT_TRUE(silent(run()));

    AudioSystem none(AudioSystem::Output::Silent);
    EXPECT_FALSE(none.has_output());
    std::vector<float> out(64, 1.0f);
    none.render(out);
    EXPECT_EQ(out, std::vector<float>(64, 0.0f));
}

// Each frame renders the stretch of clip that the frame's game time covers, so the
// output sounds in exactly the frames in which is_playing() holds, at any time scale.
TEST_F(AudioOutputTest, SoundsExactlyWhileTheSourcePlays)
{
    struct Case {
        float time_scale;
        int frames; // while playing: the 0.25 s clip, less the frame in which play() came before the system saw it
    } cases[] = {{1.0f, 7}, {0.5f, 15}, {2.0f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.time_scale);
        world.time().scale = c.time_scale;
        AudioSource& s = source(tone(0.25f));
        s.play();
        int playing = 0;
        for (int f = 0; f < 40; ++f) {
            tick();
            const Level l = render();
            EXPECT_EQ(s.is_playing(), audible(l)) << "frame " << f << ", level " << l.both();
            if (s.is_playing()) {
                ++playing;
            } else {
                EXPECT_TRUE(silent(l)) << "frame " << f;
            }
        }
        EXPECT_EQ(playing, c.frames);
        world.destroy(s.game_object());
        tick();
    }
}

TEST_F(AudioOutputTest, APausedClockHoldsTheSound)
{
    AudioSource& s = source(tone(0.25f));
    s.play();
    int audible_frames = 0;
    for (int f = 0; f < 3; ++f)
        audible_frames += audible(run());
    world.time().scale = 0.0f;
    for (int f = 0; f < 20; ++f) {
        EXPECT_TRUE(silent(run())) << "paused frame " << f;
        EXPECT_TRUE(s.is_playing());
    }
    world.time().scale = 1.0f;
    for (int f = 0; f < 20; ++f)
        audible_frames += audible(run());
    EXPECT_EQ(audible_frames, 7); // what was left when the clock stopped is all heard afterwards
    EXPECT_FALSE(s.is_playing());
}

// The exhaust muffler switches one source between 0.1 and 1, setting the volume in
// every frame.
TEST_F(AudioOutputTest, VolumeIsTheGainOfTheOutput)
{
    AudioSource& s = source(tone(1.0f));
    s.loop = true;
    s.play();
    auto level_at = [&](float volume) {
        for (int f = 0; f < 3; ++f) {
            s.set_volume(volume);
            run(); // a changed gain may ramp over the first frame
        }
        s.set_volume(volume);
        return run().both();
    };
    const double loud = level_at(1.0f);
    EXPECT_GT(loud, 0.1);
    const double muffled = level_at(0.1f);
    EXPECT_NEAR(muffled / loud, 0.1, 0.002);
    EXPECT_NEAR(level_at(1.0f) / loud, 1.0, 0.002);
    EXPECT_NEAR(level_at(0.5f) / loud, 0.5, 0.005);
    EXPECT_LT(level_at(0.0f), 1e-5);
}

TEST_F(AudioOutputTest, StopAndOneShots)
{
    AudioSource& s = source(tone(1.0f));
    s.loop = true;
    s.play();
    const double alone = run(3).both();
    s.play_one_shot(tone(0.25f, 0.5f, 1024.0));
    // Two tones of equal level at different pitches: the level rises by the square root of 2.
    EXPECT_NEAR(run(2).both() / alone, std::sqrt(2.0), 0.05);
    EXPECT_NEAR(run(8).both() / alone, 1.0, 0.01); // the one-shot has played out
    EXPECT_EQ(audio.voices_sounding(), 1u);

    s.stop();
    EXPECT_TRUE(silent(run()));
    EXPECT_EQ(audio.voices_sounding(), 0u);

    // A one-shot's own level is on top of the source's volume.
    s.set_volume(0.5f);
    s.play_one_shot(tone(1.0f), 0.5f);
    EXPECT_NEAR(run(3).both() / alone, 0.25, 0.01);
}

TEST_F(AudioOutputTest, FallsSilentWithItsObject)
{
    AudioSource& s = source(tone(1.0f), "Car");
    s.loop = s.play_on_awake = true;
    s.game_object().set_active(false);
    s.game_object().set_active(true);
    EXPECT_TRUE(audible(run(2)));

    s.game_object().set_active(false);
    EXPECT_TRUE(silent(run()));
    EXPECT_EQ(audio.voices_sounding(), 0u);
    s.game_object().set_active(true);
    EXPECT_TRUE(audible(run(2)));

    world.destroy(s.game_object());
    EXPECT_TRUE(silent(run()));
    EXPECT_EQ(audio.voices_sounding(), 0u);
}

// A voice that began before the system saw it is heard from where it has got to.
TEST_F(AudioOutputTest, ASystemThatJoinsLateStartsVoicesWhereTheyAre)
{
    auto clip = tone(0.25f); // loud for its first 0.125 s, then silent
    std::vector<std::int16_t> half = clip->samples();
    std::fill(half.begin() + static_cast<std::ptrdiff_t>(half.size() / 2), half.end(), 0);
    world.remove_system(audio);
    AudioSource& s = source(AudioClip::from_samples(half, 1, rate));
    s.play();
    tick(4);
    world.add_system(audio);
    for (int f = 0; f < 3; ++f) {
        const Level l = run();
        EXPECT_TRUE(s.is_playing());
        EXPECT_TRUE(silent(l)) << "frame " << f << ", level " << l.both();
        EXPECT_EQ(audio.voices_sounding(), 1u);
    }
    run();
    EXPECT_FALSE(s.is_playing());
}

// The listener faces +z with +x on its right; a source 5 m to the world's right.
TEST_F(AudioOutputTest, SpatialSourcesAreHeardFromTheirSide)
{
    GameObject& camera = make("Camera");
    camera.add_component<AudioListener>();
    live(camera);
    AudioSource& horn = source(tone(1.0f), "Horn");
    horn.transform().set_position({5.0f, 0.0f, 0.0f});
    horn.spatial = horn.loop = true;
    horn.play();
    enum Side { Left, Ahead, Right };
    struct Case {
        Vec3 listener;
        float yaw;
        Side side;
    } cases[] = {
        {{0, 0, 0}, 0, Right},  {{0, 0, 0}, 180, Left},  {{0, 0, 0}, 90, Ahead}, {{0, 0, 0}, -90, Ahead},
        {{10, 0, 0}, 0, Left}, {{10, 0, 0}, 180, Right}, {{5, 0, -5}, 0, Ahead}, {{0, 0, 0}, 0, Ahead},
    };
    const char* names[] = {"left", "ahead", "right"};
    for (const Case& c : cases) {
        if (&c == &cases[7]) // the same place, heard without spatial sound: centred
            horn.spatial = false;
        camera.transform.set_position(c.listener);
        camera.transform.set_rotation(euler(0.0f, c.yaw, 0.0f));
        const Level l = run(3);
        SCOPED_TRACE(testing::Message() << "listener at " << c.listener.x << "," << c.listener.z << " turned " << c.yaw
                                        << ": left " << l.left << ", right " << l.right << ", expected "
                                        << names[c.side]);
        ASSERT_TRUE(audible(l));
        const double balance = (l.right - l.left) / (l.right + l.left);
        if (c.side == Right)
            EXPECT_GT(balance, 0.3);
        else if (c.side == Left)
            EXPECT_LT(balance, -0.3);
        else
            EXPECT_NEAR(balance, 0.0, 0.01);
    }
}

// Full level up to min_distance, then falling as min_distance / distance, and no
// further beyond max_distance. A source that is not spatial is heard at full level
// wherever it is.
TEST_F(AudioOutputTest, SpatialSourcesFadeWithDistance)
{
    GameObject& camera = make("Camera");
    camera.add_component<AudioListener>();
    live(camera);
    AudioSource& engine = source(tone(1.0f), "Engine");
    engine.spatial = engine.loop = true;
    engine.play();
    auto level_at = [&](float distance, float near, float far) {
        engine.transform().set_position({0.0f, 0.0f, distance});
        engine.min_distance = near;
        engine.max_distance = far;
        return run(3).both();
    };
    const double full = level_at(1.0f, 1.0f, 500.0f);
    struct Case {
        float distance, near, far;
        double gain;
    } cases[] = {{2, 1, 500, 0.5}, {8, 1, 500, 0.125}, {0.5f, 1, 500, 1.0}, {4, 2, 500, 0.5},
                 {20, 1, 4, 0.25},  {3, 3, 500, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(level_at(c.distance, c.near, c.far) / full, c.gain, 0.01 * c.gain)
            << "at " << c.distance << " m, min " << c.near << ", max " << c.far;

    engine.spatial = false;
    EXPECT_NEAR(level_at(300.0f, 1.0f, 500.0f) / full, 1.0, 0.01);
}

}
}
