#pragma once
// A component that plays clips. The source keeps its own time: what it is playing
// and how far it has got follow the game's scaled clock, with or without a sound
// device, so is_playing() turns false when a clip has played out in game time and
// a time scale of 0 holds every source where it is. The audio system, where there
// is one, makes the device follow these sources once a frame.
#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace av {

// One playing of a clip on a source: the source's own clip (play()) or a one-shot
// sound laid over it (play_one_shot()).
struct AudioVoice {
    std::uint64_t id = 0;     // unique for the process: a restart is a new voice
    std::shared_ptr<AudioClip> clip;
    double started = 0.0;     // game time when offset was taken
    double offset = 0.0;      // seconds into the clip at `started`
    float volume_scale = 1.0f;
    bool loop = false;
    bool one_shot = false;

    // Seconds into the clip at game time now, before wrapping a loop.
    double position(double now, float pitch) const { return offset + (now - started) * pitch; }
    bool over(double now, float pitch) const;
};

class AudioSource : public Component {
    AV_COMPONENT(AudioSource)
public:
    AudioSource() = default;
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    std::shared_ptr<AudioClip> clip;
    bool loop = false;           // read when play() starts the clip
    bool play_on_awake = false;  // plays the clip whenever the source is enabled
    bool spatial = false;        // heard from the object's position, else at the listener
    float min_distance = 1.0f;   // spatial: full volume up to here, then min_distance / distance
    float max_distance = 500.0f; // spatial: no further fall beyond here

    float volume() const { return m_volume; }
    void set_volume(float volume); // clamped to [0, 1]
    float pitch() const { return m_pitch; }
    void set_pitch(float pitch);   // clamped to [0.05, 4]; also sets how fast the clip plays out

    // Plays the source's clip from its start, replacing its earlier playing (one-shot
    // sounds go on). Without a clip nothing plays.
    void play();
    // Plays a clip once over whatever the source plays; stop() ends it too. A missing
    // clip is the engine's failure.
    void play_one_shot(const std::shared_ptr<AudioClip>& one_shot_clip, float volume_scale = 1.0f);
    void play_one_shot() { play_one_shot(clip); }
    void stop();
    // Whether the clip or a one-shot sound is still playing, in game time.
    bool is_playing() const;

    // A disabled, deactivated or destroyed source falls silent.
    void on_enable() override;
    void on_disable() override;

    // --- for the audio system ---
    const std::vector<AudioVoice>& voices() const { return m_voices; }
    // Forgets the voices that have played out by game time now.
    void drop_finished(double now);
    // Sources that may be sounding: the ones with voices, and some that just ran out.
    static const std::vector<AudioSource*>& sounding();
    static void forget_silent();

private:
    bool refuse_inactive(const char* step) const;
    void add_voice(AudioVoice voice);
    void unlist();

    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    bool m_listed = false; // here it fills a hole: every car has two sources
    std::vector<AudioVoice> m_voices;
};

}
