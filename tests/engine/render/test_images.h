#pragma once
// Small PNG and JPEG files made in memory, for decoding and download tests.
#include <cstdint>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace av::test {

inline void append_bytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A w x h image whose pixels are a gradient, so that the decode has something to check.
inline std::vector<std::uint8_t> gradient(int w, int h, int channels)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * channels);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    return pixels;
}

inline std::string png(int w, int h, int channels = 3)
{
    std::string out;
    auto pixels = gradient(w, h, channels);
    stbi_write_png_to_func(append_bytes, &out, w, h, channels, pixels.data(), w * channels);
    return out;
}

inline std::string jpeg(int w, int h)
{
    std::string out;
    auto pixels = gradient(w, h, 3);
    stbi_write_jpg_to_func(append_bytes, &out, w, h, 3, pixels.data(), 90);
    return out;
}

inline std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

}
