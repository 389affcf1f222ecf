// Clips from WAV bytes and from files under content/: what is read, what is
// refused and why, sharing, the scene field, and the shipped clips.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/paths.h"
#include "engine/scene/scene_builder.h"
#include "tests/support/world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace av {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Assembles WAV files byte by byte in memory, so that a test can make a single header field wrong
// and leave the rest consistent. Samples and format fields become chunk bodies, chunk() puts an id
// and a size before them, and riff() joins the chunks into a file. The bytes go straight to
// AudioClip::from_wav, or to disk under a temporary content root for AudioClip::load_asset and the
// scene builder. The content root is shared by the whole process, so the tests that change it use
// a fixture that restores it.
void put16(Bytes& b, unsigned v)
{
    // WAV numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12. Bits
    // above the sixteenth are dropped.
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// One chunk, padded to an even size. claimed_size overrides the size written.
Bytes chunk(const char* id, const Bytes& body, long long claimed_size = -1)
{
    // Copies exactly four characters, which is why the format chunk's id is written "fmt " with a
    // space.
    Bytes b(id, id + 4);
    // Zero is a size that can be claimed, so only a negative value means the body's real size.
    put32(b, static_cast<std::uint32_t>(claimed_size >= 0 ? claimed_size : static_cast<long long>(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte follows the real body and is not counted in the size field: a body of 3 bytes
    // writes size 3 and takes up 4.
    if (body.size() % 2)
        b.push_back(0);
    return b;
}
// The byte rate and block size follow from the other fields unless align is given: 2 channels at
// 44100 Hz and 16 bits give 176400 bytes a second and blocks of 4 bytes. An align of 0 or more
// replaces the block size alone, to make a header that contradicts itself.
Bytes fmt(unsigned channels, std::uint32_t rate, unsigned bits = 16, unsigned tag = 1, int align = -1)
{
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * channels * bits / 8);
    put16(b, align >= 0 ? static_cast<unsigned>(align) : channels * bits / 8);
    put16(b, bits);
    return b;
}
// Here the tag 0xFFFE only says that the real format is in the extension, so the reader has to
// look at sub_format to tell PCM (1) from float (3).
Bytes extensible_fmt(unsigned channels, std::uint32_t rate, unsigned sub_format)
{
    Bytes b = fmt(channels, rate, 16, 0xFFFE);
    // Counts what follows this field: 2 bytes of valid bits, 4 of speaker mask and 16 of GUID. The
    // whole body is then 40 bytes.
    put16(b, 22);          // extension size
    put16(b, 16);          // valid bits
    // One bit for each speaker: front left and front right for stereo, front centre for mono.
    put32(b, channels == 2 ? 3 : 4); // speaker mask
    put16(b, sub_format);  // the GUID's first two bytes carry the format tag
    const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                   0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), rest, rest + 14);
    return b;
}
// The cast to unsigned keeps the two's complement bits, so -1 is written as FF FF.
Bytes pcm(const std::vector<std::int16_t>& samples)
{
    Bytes b;
    for (std::int16_t s : samples)
        put16(b, static_cast<std::uint16_t>(s));
    return b;
}
Bytes riff(const std::vector<Bytes>& chunks)
{
    Bytes body;
    for (auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header but counts the "WAVE" mark, hence the 4. A
    // 24-byte format chunk and an empty data chunk of 8 bytes give 36 in a file of 44.
    put32(b, static_cast<std::uint32_t>(body.size() + 4));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
// Repeatable samples over the whole 16-bit range: -32768, -31791 and so on, up by 977 each time.
// The remainder wraps before the cast can overflow: at i = 68 the product 66436 becomes 900, and
// the sample -31868.
std::vector<std::int16_t> ramp(std::size_t n)
{
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(static_cast<int>(i * 977 % 65536) - 32768);
    return s;
}

TEST(AudioClip, DecodesPcmWav)
{
    // Both ends of the range and both signs, to catch a wrong byte order or a lost sign. The count
    // is even so that the same samples also make 4 whole stereo frames.
    const std::vector<std::int16_t> edge = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    struct Case {
        const char* what;
        Bytes bytes;
        int channels, rate;
        std::vector<std::int16_t> samples;
    };
    // Chunk order is free, so data found before the format must be kept until the format is known.
    // An empty data chunk is a valid clip with no samples, unlike a file with no data chunk, which
    // is refused further down.
    const std::vector<Case> cases = {
        {"mono", riff({chunk("fmt ", fmt(1, 22050)), chunk("data", pcm(edge))}), 1, 22050, edge},
        {"stereo", riff({chunk("fmt ", fmt(2, 44100)), chunk("data", pcm(edge))}), 2, 44100, edge},
        {"extensible PCM", riff({chunk("fmt ", extensible_fmt(2, 48000, 1)), chunk("data", pcm(edge))}), 2, 48000, edge},
        // Unknown chunks are skipped, an odd one with its pad byte.
        {"odd chunk first", riff({chunk("LIST", Bytes{'a', 'b', 'c'}), chunk("fmt ", fmt(1, 8000)), chunk("data", pcm(edge))}),
         1, 8000, edge},
        {"data before format", riff({chunk("data", pcm(edge)), chunk("fmt ", fmt(1, 11025))}), 1, 11025, edge},
        {"no samples", riff({chunk("fmt ", fmt(1, 22050)), chunk("data", {})}), 1, 22050, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts out filled, to show that a successful read clears the message of an earlier
        // failure.
        std::string error = "stale";
        auto clip = AudioClip::from_wav(c.bytes, "t.wav", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->sample_rate(), c.rate);
        EXPECT_EQ(clip->samples(), c.samples);
        // A frame is one sample for each channel: the 8 samples are 8 mono frames or 4 stereo
        // ones.
        EXPECT_EQ(clip->frame_count(), c.samples.size() / c.channels);
        EXPECT_EQ(clip->asset_path(), "t.wav");
    }
}

TEST(AudioClip, LengthIsFramesOverRate)
{
    // 13230 frames at 22050 Hz last 0.6 s. The stereo case has 88200 samples but 44100 frames, so
    // a length taken from samples would come out as 2 s instead of 1.
    struct Case {
        int channels, rate;
        std::size_t frames;
        float seconds;
    } cases[] = {{1, 22050, 13230, 0.6f}, {2, 44100, 44100, 1.0f}, {1, 8000, 1, 0.000125f}, {2, 22050, 0, 0.0f}};
    for (const Case& c : cases) {
        std::string error;
        auto clip = AudioClip::from_wav(
            riff({chunk("fmt ", fmt(c.channels, c.rate)), chunk("data", pcm(ramp(c.frames * c.channels)))}), "", error);
        ASSERT_TRUE(clip) << error;
        EXPECT_FLOAT_EQ(clip->length(), c.seconds) << c.channels << " channels, " << c.frames << " frames";
    }
}

TEST(AudioClip, RefusesBadFilesWithAReason)
{
    // 16 bytes of samples, whole frames in both mono and stereo, so that in the cases using it the
    // data is not what gets the file refused.
    const Bytes good_data = chunk("data", pcm(ramp(8)));
    Bytes cut = riff({chunk("fmt ", fmt(1, 22050)), good_data});
    // Removes the end of the data while the sizes in the headers still promise it.
    cut.resize(cut.size() - 5);
    Bytes too_short_fmt = fmt(1, 22050);
    // Ends the format just before the bits field. The chunk is built from the shortened body, so
    // its size field honestly says 14.
    too_short_fmt.resize(14);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    // Each file has one fault, so the reason found is the one meant. Three channels come with 9
    // samples, which are 3 whole frames, and the over-long data chunk claims 4000 bytes inside a
    // RIFF size that is right. The wrong block size is 2 where 16-bit stereo needs 4. Half a
    // stereo frame is 3 samples, 6 bytes against blocks of 4.
    const std::vector<Case> cases = {
        {"empty", {}, "not a WAV file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a WAV file"},
        {"another RIFF", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
        {"cut short", cut, "cut short"},
        {"data chunk longer than the file",
         riff({chunk("fmt ", fmt(1, 22050)), chunk("data", pcm(ramp(8)), 4000)}), "cut short inside the chunk \"data\""},
        {"8-bit", riff({chunk("fmt ", fmt(1, 22050, 8)), good_data}), "8-bit samples"},
        {"24-bit", riff({chunk("fmt ", fmt(1, 22050, 24)), good_data}), "24-bit samples"},
        {"float samples", riff({chunk("fmt ", fmt(1, 22050, 32, 3)), good_data}), "not PCM"},
        {"extensible float", riff({chunk("fmt ", extensible_fmt(1, 22050, 3)), good_data}), "not PCM"},
        {"three channels", riff({chunk("fmt ", fmt(3, 22050)), chunk("data", pcm(ramp(9)))}), "3 channels"},
        {"no channels", riff({chunk("fmt ", fmt(0, 22050)), good_data}), "0 channels"},
        {"rate 0", riff({chunk("fmt ", fmt(1, 0)), good_data}), "sample rate"},
        {"wrong block size", riff({chunk("fmt ", fmt(2, 22050, 16, 1, 2)), good_data}), "block size"},
        {"format chunk too short", riff({chunk("fmt ", too_short_fmt), good_data}), "format chunk is too short"},
        {"no format", riff({good_data}), "no format chunk"},
        {"no data", riff({chunk("fmt ", fmt(1, 22050))}), "no data chunk"},
        {"half a mono sample", riff({chunk("fmt ", fmt(1, 22050)), chunk("data", Bytes{1, 2, 3})}), "inside a sample frame"},
        {"half a stereo frame", riff({chunk("fmt ", fmt(2, 22050)), chunk("data", pcm(ramp(3)))}), "inside a sample frame"},
        {"two data chunks", riff({chunk("fmt ", fmt(1, 22050)), good_data, good_data}), "two data chunks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(AudioClip::from_wav(c.bytes, "sounds/x.wav", error));
        // The message must begin with the asset path, so that a reader of the log knows which file
        // to mend.
        EXPECT_EQ(error.rfind("sounds/x.wav: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A file cut anywhere, or with bytes changed anywhere, is refused or read within its
// bounds; never a crash or a read past the end (the sanitiser build checks that).
TEST(AudioClip, SurvivesCutAndDamagedFiles)
{
    // The one-byte LIST body brings a pad byte into the file, so the cuts and the damage also
    // reach the step over padding.
    const Bytes good = riff({chunk("LIST", Bytes{'x'}), chunk("fmt ", fmt(2, 22050)), chunk("data", pcm(ramp(40)))});
    // The RIFF size promises the full length, so every shorter prefix must be refused, even one
    // that ends neatly between two chunks.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::string error;
        Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(AudioClip::from_wav(prefix, "", error)) << "cut at " << n;
        EXPECT_FALSE(error.empty());
    }
    // A fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = good;
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        std::string error;
        // Either outcome is right: changed sample bytes still make a readable file, while a
        // changed header may not. A clip that is read must hold whole frames and no more sample
        // bytes than the file has.
        if (auto clip = AudioClip::from_wav(damaged, "", error)) {
            EXPECT_EQ(clip->samples().size() % static_cast<std::size_t>(clip->channels()), 0u);
            EXPECT_LE(clip->samples().size() * 2, damaged.size());
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// A content folder of its own for each test, put back afterwards.
class ClipFiles : public test::WorldTest {
protected:
    // The old root is saved in the initialiser list, before the body replaces it.
    ClipFiles() : m_saved_root(content_root())
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        root = std::filesystem::temp_directory_path() /
               ("avenida-clips-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        set_content_root(root);
    }
    ~ClipFiles() override
    {
        // Restored before the folder is deleted, so the content root does not point at a folder
        // that is gone.
        set_content_root(m_saved_root);
        std::filesystem::remove_all(root);
    }
    // Takes the folder apart from the relative path, so a test can fill a second content folder
    // too. The stream is a temporary and closes at the end of its statement, so the bytes are in
    // the file before a test loads it.
    void write(const std::filesystem::path& under, const std::filesystem::path& relative, const Bytes& bytes)
    {
        std::filesystem::create_directories((under / relative).parent_path());
        std::ofstream(under / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // At 1000 Hz a frame is a millisecond, so mono(600) lasts 0.6 s.
    static Bytes mono(std::size_t frames) { return riff({chunk("fmt ", fmt(1, 1000)), chunk("data", pcm(ramp(frames)))}); }

    std::filesystem::path root;

private:
    std::filesystem::path m_saved_root;
};

TEST_F(ClipFiles, LoadsOnceAndShares)
{
    write(root, "sounds/horn.wav", mono(600));
    std::string error;
    auto first = AudioClip::load_asset("sounds/horn.wav", error);
    ASSERT_TRUE(first) << error;
    EXPECT_FLOAT_EQ(first->length(), 0.6f);
    EXPECT_EQ(first->asset_path(), "sounds/horn.wav");
    // Compares pointers: a second load must return the same clip, not an equal copy. The next line
    // asks the same of another spelling of the path.
    EXPECT_EQ(AudioClip::load_asset("sounds/horn.wav", error), first);
    EXPECT_EQ(AudioClip::load_asset("sounds/./horn.wav", error), first);

    // Another content folder with a file of the same name: its own clip, not the first.
    const auto other = root / "other";
    // A different length tells the two clips apart. The first is still held here, so sharing by
    // relative path alone would return its 0.6 s.
    write(other, "sounds/horn.wav", mono(250));
    set_content_root(other);
    auto second = AudioClip::load_asset("sounds/horn.wav", error);
    ASSERT_TRUE(second) << error;
    EXPECT_FLOAT_EQ(second->length(), 0.25f);
}

TEST_F(ClipFiles, RefusesPathsAndFilesWithAReason)
{
    write(root, "sounds/noise.wav", Bytes(100, 0x5A));
    Bytes cut = mono(100);
    // Leaves the 44 bytes of headers and 16 of the 200 bytes of samples.
    cut.resize(60);
    write(root, "sounds/cut.wav", cut);
    // The first three paths are refused for their form, the fourth because nothing is there, and
    // the last two for what the file holds. Those two show that load_asset passes on the reader's
    // reason with the path in front.
    struct Case {
        const char* path;
        const char* reason;
    } cases[] = {
        {"", "not a path under content/"},
        {"/etc/passwd", "not a path under content/"},
        {"../sounds/noise.wav", "climbs out of content/"},
        {"sounds/missing.wav", "no file \"sounds/missing.wav\""},
        {"sounds/noise.wav", "sounds/noise.wav: not a WAV file"},
        {"sounds/cut.wav", "sounds/cut.wav: the file is cut short"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioClip::load_asset(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
}

TEST_F(ClipFiles, SceneFieldsOfASource)
{
    write(root, "sounds/exhaust.wav", mono(1000));
    // Volume 3 and pitch 0 are out of range on purpose: the builder must accept them without an
    // error and leave the source with the nearest allowed values. The second object names the same
    // file to test sharing.
    const Json scene = Json::parse(R"({"objects": [
        {"name": "Car", "components": [{"type": "AudioSource", "clip": "sounds/exhaust.wav", "volume": 3,
                                        "loop": true, "play_on_awake": true, "spatial": true, "pitch": 0,
                                        "min_distance": 2, "max_distance": 50}]},
        {"name": "Other", "components": [{"type": "AudioSource", "clip": "sounds/exhaust.wav"}]}]})");
    SceneBuilder builder(world, world.active_scene(), nullptr);
    builder.build_scene(scene, "test.json");
    ASSERT_TRUE(builder.errors.empty()) << builder.errors.front().text();
    auto& roots = world.active_scene().roots();
    auto* car = roots.at(0)->get_component<AudioSource>();
    ASSERT_TRUE(car && car->clip);
    EXPECT_FLOAT_EQ(car->clip->length(), 1.0f);
    EXPECT_EQ(car->volume(), 1.0f); // clamped
    EXPECT_EQ(car->pitch(), 0.05f); // clamped
    EXPECT_TRUE(car->loop && car->play_on_awake && car->spatial);
    EXPECT_EQ(car->min_distance, 2.0f);
    EXPECT_EQ(car->max_distance, 50.0f);
    // Two sources that name one file share one clip.
    EXPECT_EQ(roots.at(1)->get_component<AudioSource>()->clip, car->clip);

    // Nothing in this test calls play(), so the sound can only come from play_on_awake once the
    // object is live.
    live(*roots.at(0));
    EXPECT_TRUE(car->is_playing());

    const Json bad = Json::parse(R"({"objects": [
        {"name": "Car", "components": [{"type": "AudioSource", "clip": "sounds/none.wav"}]}]})");
    // A scene of its own keeps the refused objects out of the roots checked above.
    auto bad_scene = world.make_scene("bad");
    SceneBuilder refused(world, *bad_scene, nullptr);
    refused.build_scene(bad, "bad.json");
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_EQ(refused.errors[0].file, "bad.json");
    // A JSON pointer to the field at fault: first object, first component, its clip. With the file
    // name it leads an author to the exact place.
    EXPECT_EQ(refused.errors[0].pointer, "/objects/0/components/0/clip");
    EXPECT_NE(refused.errors[0].message.find("sounds/none.wav"), std::string::npos);
}

// The clips that make_sounds writes and the game ships: readable, of the intended
// length, not silent, and the loops without a jump where their end meets their start.
TEST(AudioClip, ShippedClips)
{
    // No fixture here, so the paths are looked up under the content root that the test program
    // runs with.
    struct Case {
        const char* path;
        float seconds;
        bool loop;
    } cases[] = {
        {"sounds/horn.wav", 0.6f, false},         {"sounds/engine_loop.wav", 1.0f, true},
        {"sounds/exhaust_loop.wav", 1.0f, true},  {"sounds/checkpoint.wav", 1.5f, false},
        {"sounds/click.wav", 0.05f, false},       {"sounds/test_tone.wav", 3.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        auto clip = AudioClip::load_asset(c.path, error);
        ASSERT_TRUE(clip) << error;
        // A millisecond of tolerance is about 22 samples at 22050 Hz.
        EXPECT_NEAR(clip->length(), c.seconds, 0.001);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->sample_rate(), 22050);
        const auto& s = clip->samples();
        int peak = 0, largest_step = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            peak = std::max(peak, std::abs(int(s[i])));
            // The subtraction is done in int, so even a step from -32768 to 32767 does not
            // overflow.
            if (i > 0)
                largest_step = std::max(largest_step, std::abs(s[i] - s[i - 1]));
        }
        // Multiplied before dividing, as 4 / 10 would be 0 in integers. The loudest sample must be
        // above 13106, about 40% of full scale.
        EXPECT_GT(peak, 32767 * 4 / 10);
        if (c.loop) {
            // On repeat the last sample is followed by the first. That step may be no larger than
            // the largest one inside the clip, or the seam could be heard as a click.
            EXPECT_LE(std::abs(s.front() - s.back()), largest_step);
        }
    }
}

}
}
