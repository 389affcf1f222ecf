#pragma once
// A sound as sample data: 16-bit PCM, mono or stereo, at its own sample rate.
// Clips are assets: scene fields name them by their path under content/
// ("sounds/horn.wav"), and every field that names the same file shares one clip.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace av {

class AudioClip {
public:
    static const char* type_name() { return "AudioClip"; }

    // Loads a WAV file under content/. A file already loaded and still in use is
    // shared, not read again. Null, with the reason in error, when the path is
    // refused, the file is missing or it is not a WAV file this engine plays.
    static std::shared_ptr<AudioClip> load_asset(const std::string& path, std::string& error);

    // Decodes a RIFF WAVE file of 16-bit PCM, mono or stereo. Bad data gives null and
    // the reason in error; it never reads past the bytes given.
    static std::shared_ptr<AudioClip> from_wav(std::span<const std::uint8_t> bytes, std::string name,
                                               std::string& error);

    // A clip made in code: interleaved samples, channels 1 or 2, sample rate above 0.
    static std::shared_ptr<AudioClip> from_samples(std::vector<std::int16_t> samples, int channels, int sample_rate,
                                                   std::string name = "");

    // The path it was loaded from (or the name given to a clip made in code).
    const std::string& asset_path() const { return m_path; }
    // Seconds at pitch 1.
    float length() const { return m_length; }
    int channels() const { return m_channels; }
    int sample_rate() const { return m_sample_rate; }
    std::size_t frame_count() const { return m_samples.size() / static_cast<std::size_t>(m_channels); }
    // Interleaved when stereo: left, right, left, right ...
    const std::vector<std::int16_t>& samples() const { return m_samples; }

private:
    AudioClip() = default;

    std::string m_path;
    std::vector<std::int16_t> m_samples;
    int m_channels = 1;
    int m_sample_rate = 22050;
    float m_length = 0.0f;
};

}
