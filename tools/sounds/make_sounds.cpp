// make_sounds: synthesises the game's sound clips and writes them as WAV files.
//
//   make_sounds [DIR]          writes every clip into DIR (default content/sounds)
//   make_sounds --check DIR    exits 1 unless DIR holds what this program makes
//
// Every clip is made from fixed numbers and one seeded generator, so a run always
// gives the same files. They are 22050 Hz, mono, 16-bit: small, and plenty for a
// horn or an engine. Loops are built from whole cycles per second (a tone of an
// integer number of hertz, pulses that divide the second), so their last sample
// runs into their first without a click.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int rate = 22050;
constexpr double two_pi = 2.0 * std::numbers::pi;

using Samples = std::vector<double>;

// xorshift32: the same numbers on every machine.
struct Random {
    std::uint32_t state;
    double next() // [-1, 1)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
    double phase() { return (next() + 1.0) * std::numbers::pi; }
};

Samples silence(double seconds) { return Samples(static_cast<std::size_t>(std::lround(seconds * rate)), 0.0); }
double time_of(std::size_t i) { return static_cast<double>(i) / rate; }

void scale_to_peak(Samples& s, double peak)
{
    double top = 0.0;
    for (double v : s)
        top = std::max(top, std::abs(v));
    if (top > 0.0)
        for (double& v : s)
            v *= peak / top;
}

// Linear fades at both ends, for clips that are not loops.
void fade(Samples& s, double in_seconds, double out_seconds)
{
    const std::size_t in = static_cast<std::size_t>(in_seconds * rate), out = static_cast<std::size_t>(out_seconds * rate);
    for (std::size_t i = 0; i < in && i < s.size(); ++i)
        s[i] *= static_cast<double>(i) / in;
    for (std::size_t i = 0; i < out && i < s.size(); ++i)
        s[s.size() - 1 - i] *= static_cast<double>(i) / out;
}

// Noise that repeats every second: partials at whole hertz between low and high,
// with random phases and equal weight.
Samples periodic_noise(std::size_t length, int low, int high, Random& random)
{
    Samples s(length, 0.0);
    for (int f = low; f <= high; ++f) {
        const double phase = random.phase();
        for (std::size_t i = 0; i < length; ++i)
            s[i] += std::sin(two_pi * f * time_of(i) + phase);
    }
    scale_to_peak(s, 1.0);
    return s;
}

// A two-tone car horn: two buzzing reed tones a third apart, driven into the
// saturation that gives a horn its blare.
Samples horn()
{
    Samples s = silence(0.6);
    for (double f : {415.0, 523.0}) {
        for (int k = 1; k * f < 6000.0; ++k) {
            const double a = 1.0 / k;
            for (std::size_t i = 0; i < s.size(); ++i)
                s[i] += a * std::sin(two_pi * k * f * time_of(i));
        }
    }
    scale_to_peak(s, 1.0);
    for (double& v : s)
        v = std::tanh(1.8 * v);
    fade(s, 0.015, 0.06);
    scale_to_peak(s, 0.8);
    return s;
}

// A passing car's engine, looped: a 60 Hz firing note with falling harmonics, a
// slow unevenness, and mechanical noise that beats with the firing.
Samples engine_loop()
{
    Random random{0x5EED0001u};
    Samples s = silence(1.0);
    for (int k = 1; k <= 24; ++k) {
        const double a = 1.0 / std::pow(k, 0.9), phase = random.phase();
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] += a * std::sin(two_pi * 60.0 * k * time_of(i) + phase);
    }
    const Samples noise = periodic_noise(s.size(), 300, 2500, random);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        const double beat = 0.5 + 0.5 * std::sin(two_pi * 60.0 * t);
        const double unevenness = 1.0 + 0.12 * std::sin(two_pi * 3.0 * t) + 0.06 * std::sin(two_pi * 7.0 * t + 1.0);
        s[i] = (s[i] + 0.6 * noise[i] * beat) * unevenness;
    }
    scale_to_peak(s, 0.7);
    return s;
}

// The player's exhaust, looped: a low, throaty rumble. Exhaust pulses 42 times a
// second (525 samples apart, so the second divides evenly), each ringing the pipe's
// two resonances, with uneven strengths for the burble, then driven into saturation.
Samples exhaust_loop()
{
    Random random{0x5EED0002u};
    Samples s = silence(1.0);
    const std::size_t period = rate / 42;
    const std::size_t ring = static_cast<std::size_t>(0.06 * rate);
    for (std::size_t pulse = 0; pulse < 42; ++pulse) {
        const double strength = 0.75 + 0.25 * random.next();
        const std::size_t start = pulse * period;
        for (std::size_t j = 0; j < ring; ++j) {
            const double t = time_of(j);
            const double v = std::exp(-t / 0.012) * std::sin(two_pi * 95.0 * t) +
                             0.45 * std::exp(-t / 0.006) * std::sin(two_pi * 260.0 * t);
            s[(start + j) % s.size()] += strength * v; // the tails wrap into the loop's start
        }
    }
    const Samples rumble = periodic_noise(s.size(), 20, 180, random);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::tanh(2.2 * (s[i] + 0.35 * rumble[i]));
    scale_to_peak(s, 0.8);
    return s;
}

// A checkpoint's chime: three bell strikes rising through a major chord.
Samples checkpoint()
{
    Samples s = silence(1.5);
    struct Partial {
        double ratio, level, decay;
    };
    const Partial bell[] = {{1.0, 1.0, 0.7}, {2.0, 0.35, 0.4}, {2.76, 0.25, 0.25}, {5.4, 0.12, 0.1}};
    const double notes[][2] = {{1046.5, 0.0}, {1318.5, 0.09}, {1568.0, 0.18}}; // hertz, start in seconds
    for (auto& [f, at] : notes) {
        const std::size_t first = static_cast<std::size_t>(at * rate);
        for (std::size_t i = first; i < s.size(); ++i) {
            const double t = time_of(i - first);
            const double attack = std::min(1.0, t / 0.003);
            for (const Partial& p : bell)
                s[i] += attack * p.level * std::exp(-t / p.decay) * std::sin(two_pi * f * p.ratio * t);
        }
    }
    fade(s, 0.0, 0.05);
    scale_to_peak(s, 0.7);
    return s;
}

// A button's click: a short tick of noise and a quickly dying high tone.
Samples click()
{
    Random random{0x5EED0003u};
    Samples s = silence(0.05);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = time_of(i);
        s[i] = std::exp(-t / 0.006) * std::sin(two_pi * 1800.0 * t) + 0.5 * std::exp(-t / 0.0015) * random.next();
    }
    fade(s, 0.0, 0.005);
    scale_to_peak(s, 0.6);
    return s;
}

// 440 Hz at half of full scale, for checking an output by ear or by meter.
Samples test_tone()
{
    Samples s = silence(3.0);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5 * std::sin(two_pi * 440.0 * time_of(i));
    fade(s, 0.01, 0.01);
    return s;
}

struct Clip {
    const char* file;
    std::function<Samples()> make;
};
const Clip clips[] = {
    {"horn.wav", horn},         {"engine_loop.wav", engine_loop}, {"exhaust_loop.wav", exhaust_loop},
    {"checkpoint.wav", checkpoint}, {"click.wav", click},         {"test_tone.wav", test_tone},
};

void put16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put_tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::int16_t to_pcm(double v)
{
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

std::vector<std::uint8_t> wav_file(const Samples& s)
{
    const auto data_bytes = static_cast<std::uint32_t>(s.size() * 2);
    std::vector<std::uint8_t> out;
    put_tag(out, "RIFF");
    put32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);        // PCM
    put16(out, 1);        // mono
    put32(out, rate);
    put32(out, rate * 2); // bytes per second
    put16(out, 2);        // bytes per frame
    put16(out, 16);       // bits per sample
    put_tag(out, "data");
    put32(out, data_bytes);
    for (double v : s)
        put16(out, static_cast<std::uint16_t>(to_pcm(v)));
    return out;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The header must match exactly; a sample may differ by one step, since another
// maths library may round a sine differently in its last bit.
bool same_clip(const std::vector<std::uint8_t>& made, const std::vector<std::uint8_t>& found)
{
    constexpr std::size_t header = 44;
    if (made.size() != found.size() || !std::equal(made.begin(), made.begin() + header, found.begin()))
        return false;
    for (std::size_t i = header; i + 1 < made.size(); i += 2) {
        const int a = static_cast<std::int16_t>(made[i] | made[i + 1] << 8);
        const int b = static_cast<std::int16_t>(found[i] | found[i + 1] << 8);
        if (std::abs(a - b) > 1)
            return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    const bool check = argc > 1 && std::string(argv[1]) == "--check";
    const std::filesystem::path dir = argc > (check ? 2 : 1) ? argv[check ? 2 : 1] : "content/sounds";
    int failures = 0;
    if (!check)
        std::filesystem::create_directories(dir);
    for (const Clip& clip : clips) {
        const auto bytes = wav_file(clip.make());
        const auto path = dir / clip.file;
        if (check) {
            if (!same_clip(bytes, read_file(path))) {
                std::fprintf(stderr, "make_sounds: %s differs from what make_sounds makes; run make_sounds %s\n",
                             path.c_str(), dir.c_str());
                ++failures;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        std::printf("%s: %.3f s, %zu bytes\n", path.c_str(), (bytes.size() - 44) / 2.0 / rate, bytes.size());
    }
    return failures == 0 ? 0 : 1;
}
