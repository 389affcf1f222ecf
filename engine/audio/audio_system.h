#pragma once
// Sound output on OpenAL Soft. Once a frame, at its end, the system makes the
// device follow the audio sources: a voice that began is started, one that ended
// (by game time, by stop(), or with its object) is silenced, and volume, pitch,
// time scale and positions are brought up to date. The sources keep time
// themselves, so a game without a device (no sound card, the headless runner) runs
// the same, only silently.
//
//   AudioSystem audio;                 // the default device, or silence
//   world.add_system(audio);
//   ...
//   world.remove_system(audio);        // before audio goes, if the world outlives it
#include "engine/core/world.h"

#include <memory>
#include <span>
#include <string>

namespace av {

class AudioSystem : public System {
public:
    enum class Output {
        DefaultDevice, // the system's sound device; silence when there is none
        Loopback,      // no device: the game mixes on request with render() (tests)
        Silent,        // no output at all (the headless runner)
    };

    explicit AudioSystem(Output output = Output::DefaultDevice, int loopback_rate = 44100);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Whether sound reaches an output (false when the game runs silently).
    bool has_output() const;
    const std::string& output_name() const { return m_output_name; }

    void end_frame() override;

    // Loopback: mixes the next frames of output into interleaved stereo floats (left,
    // right, ...). Without a loopback device it writes silence.
    void render(std::span<float> stereo);
    int sample_rate() const { return m_sample_rate; }

    // Device voices in use after the last end of frame.
    std::size_t voices_sounding() const;

private:
    struct Device;
    void lose_device(const char* why);

    std::unique_ptr<Device> m_device;
    std::string m_output_name = "silent";
    int m_sample_rate = 0;
};

}
