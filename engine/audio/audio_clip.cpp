/*
 * Builds audio clips from 16-bit PCM WAV data, from files or from samples in memory. Loading an
 * asset checks the file's size, reads it whole and passes the bytes to the WAV parser, which walks
 * the RIFF chunks, validates the format and hands the decoded samples to from_samples, where the
 * clip is put together. Problems with a file come back as a null clip and a reason in the error
 * string, while bad arguments to from_samples go to fail().
 */
#include "engine/audio/audio_clip.h"
#include "engine/core/asset_cache.h"
#include "engine/core/failure.h"
#include "engine/core/paths.h"

#include <fstream>
#include <optional>
#include <unordered_map>

namespace av {

namespace {

// Shipped clips are seconds long; anything this big is not one of them.
constexpr std::uintmax_t max_file_bytes = 64u << 20;

// WAV numbers are little-endian: the bytes 44 AC 00 00 give 0xAC44, 44100. Nothing here checks the
// range, so callers make sure that four bytes follow `at`.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
// A chunk's id for a message; garbage bytes show as '?'.
std::string tag_text(std::span<const std::uint8_t> b, std::size_t at)
{
    std::string t;
    for (std::size_t i = 0; i < 4; ++i)
        t += (b[at + i] >= 0x20 && b[at + i] < 0x7F) ? static_cast<char>(b[at + i]) : '?';
    return t;
}
// `tag` must have four characters, which is why the format chunk is asked for as "fmt " with its
// space.
bool tag_is(std::span<const std::uint8_t> b, std::size_t at, const char* tag)
{
    for (std::size_t i = 0; i < 4; ++i)
        if (b[at + i] != static_cast<std::uint8_t>(tag[i]))
            return false;
    return true;
}

struct Format {
    int channels = 0;
    int sample_rate = 0;
    int block_align = 0;
};

// Reads the "fmt " chunk; empty with the reason when the format is not 16-bit PCM.
std::optional<Format> read_format(std::span<const std::uint8_t> body, std::string& error)
{
    // The fields read below end at byte 16, with the bits per sample at 14 and 15.
    if (body.size() < 16) {
        error = "the format chunk is too short";
        return std::nullopt;
    }
    constexpr std::uint16_t pcm = 1, extensible = 0xFFFE;
    std::uint16_t tag = u16(body, 0);
    if (tag == extensible) {
        // The sub-format's first two bytes are the plain format tag.
        if (body.size() < 40) {
            error = "the extensible format chunk is too short";
            return std::nullopt;
        }
        tag = u16(body, 24);
    }
    if (tag != pcm) {
        error = "the samples are not PCM (format " + std::to_string(tag) + "); only 16-bit PCM plays";
        return std::nullopt;
    }
    Format f;
    f.channels = u16(body, 2);
    // Clamped before the cast, so that a huge rate cannot turn negative as an int: 0xFFFFFFFF
    // becomes 1073741824, which the range check below refuses.
    f.sample_rate = static_cast<int>(std::min<std::uint32_t>(u32(body, 4), 1u << 30));
    f.block_align = u16(body, 12);
    const int bits = u16(body, 14);
    if (bits != 16) {
        error = std::to_string(bits) + "-bit samples; only 16-bit PCM plays";
        return std::nullopt;
    }
    if (f.channels != 1 && f.channels != 2) {
        error = std::to_string(f.channels) + " channels; only mono and stereo play";
        return std::nullopt;
    }
    if (f.sample_rate < 1000 || f.sample_rate > 192000) {
        error = "a sample rate of " + std::to_string(f.sample_rate) + " Hz is out of range";
        return std::nullopt;
    }
    // A block is one sample for every channel, 2 bytes in mono and 4 in stereo. Passing this check
    // also means the block size is not 0, which from_wav relies on when it divides by it.
    if (f.block_align != f.channels * 2) {
        error = "the block size " + std::to_string(f.block_align) + " does not match " + std::to_string(f.channels) +
                " channels of 16 bits";
        return std::nullopt;
    }
    return f;
}

}

std::shared_ptr<AudioClip> AudioClip::from_wav(std::span<const std::uint8_t> bytes, std::string name,
                                               std::string& error)
{
    // `why` may be `error` itself, as when read_format fails; the new text is complete before it
    // is assigned, so that is fine.
    auto refuse = [&](const std::string& why) {
        error = (name.empty() ? std::string() : name + ": ") + why;
        return std::shared_ptr<AudioClip>();
    };
    if (bytes.size() < 12 || !tag_is(bytes, 0, "RIFF") || !tag_is(bytes, 8, "WAVE"))
        return refuse("not a WAV file (no RIFF WAVE header)");
    // The header's size leaves out its own first 8 bytes. The sum is done in 64 bits, as a size
    // near 4 GiB would wrap round in 32. Bytes after the promised end are ignored.
    const std::uint64_t riff_end = std::uint64_t(u32(bytes, 4)) + 8;
    if (riff_end > bytes.size())
        return refuse("the file is cut short: its header promises " + std::to_string(riff_end) + " bytes, it has " +
                      std::to_string(bytes.size()));
    const auto riff = bytes.first(static_cast<std::size_t>(riff_end));

    // Both are only collected in the loop and checked against each other afterwards, so the chunks
    // may come in either order; chunks of other kinds are skipped.
    std::optional<Format> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t at = 12;
    while (at + 8 <= riff.size()) {
        const std::uint64_t size = u32(riff, at + 4);
        const std::size_t body_at = at + 8;
        // Compared by subtraction, which cannot go below zero because the loop's condition already
        // keeps body_at within the data.
        if (size > riff.size() - body_at)
            return refuse("the file is cut short inside the chunk \"" + tag_text(riff, at) + "\"");
        const auto body = riff.subspan(body_at, static_cast<std::size_t>(size));
        if (tag_is(riff, at, "fmt ")) {
            if (format)
                return refuse("two format chunks");
            format = read_format(body, error);
            if (!format)
                return refuse(error);
        } else if (tag_is(riff, at, "data")) {
            if (data)
                return refuse("two data chunks");
            data = body;
        }
        // Chunks are padded to an even size; the last one may lack its pad byte.
        at = body_at + static_cast<std::size_t>(size) + (size & 1);
    }
    if (!format)
        return refuse("no format chunk");
    if (!data)
        return refuse("no data chunk");
    // With stereo's 4-byte blocks, 10 bytes of data leave 2 over and are refused. An empty data
    // chunk passes and gives a clip without samples.
    if (data->size() % static_cast<std::size_t>(format->block_align) != 0)
        return refuse("the data chunk ends inside a sample frame");

    // Each sample is put together from its two bytes, so the result does not depend on the
    // machine's byte order or on the data's alignment.
    std::vector<std::int16_t> samples(data->size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(u16(*data, 2 * i));
    auto clip = from_samples(std::move(samples), format->channels, format->sample_rate, std::move(name));
    error.clear();
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::from_samples(std::vector<std::int16_t> samples, int channels, int sample_rate,
                                                   std::string name)
{
    // What from_wav passes in has met these three conditions already; they are for callers that
    // bring samples of their own.
    if (channels != 1 && channels != 2)
        fail("an audio clip has 1 or 2 channels, not " + std::to_string(channels));
    if (sample_rate <= 0)
        fail("an audio clip needs a sample rate above 0");
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        fail("a stereo clip needs an even number of samples");
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_path = std::move(name);
    clip->m_samples = std::move(samples);
    clip->m_channels = channels;
    clip->m_sample_rate = sample_rate;
    // Divided as doubles and rounded to float once at the end: 66150 frames at 44100 Hz last 1.5
    // seconds.
    clip->m_length = static_cast<float>(static_cast<double>(clip->frame_count()) / sample_rate);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::load_asset(const std::string& path, std::string& error)
{
    return load_shared_asset<AudioClip>(path, error, [&](const std::filesystem::path& file, std::string& why) {
        // Messages and the clip carry the path that was asked for, normalized, and not the file's
        // place on disk: "sounds/../horn.wav" becomes "horn.wav".
        const std::string name = std::filesystem::path(path).lexically_normal().generic_string();
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec) {
            why = name + ": " + ec.message();
            return std::shared_ptr<AudioClip>();
        }
        // Tested before the buffer is allocated, so an oversized file costs no memory.
        if (size > max_file_bytes) {
            why = name + ": " + std::to_string(size) + " bytes is too large for a sound";
            return std::shared_ptr<AudioClip>();
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::ifstream in(file, std::ios::binary);
        // A read that comes up short fails as well, for instance when the file shrank after its
        // size was taken. An empty file gets through here and is refused by from_wav for its
        // missing header.
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            why = name + ": the file could not be read";
            return std::shared_ptr<AudioClip>();
        }
        return from_wav(bytes, name, why);
    });
}

}
