#pragma once
// A texture as the renderer receives it: a size, a pixel format and the pixel data,
// always without a mipmap chain. Images decode into it from PNG or JPEG bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace av {

enum class PixelFormat {
    RGBA8, // four bytes a pixel, rows from the top
    DXT1,  // 8 bytes per block of 4 x 4 pixels
};

const char* pixel_format_name(PixelFormat format);

class Texture {
public:
    static const char* type_name() { return "Texture"; }

    // Pixel data of the right size, all zero (a DXT1 block of zeros is black).
    Texture(int width, int height, PixelFormat format);

    int width() const { return m_width; }
    int height() const { return m_height; }
    PixelFormat format() const { return m_format; }
    bool has_mipmaps() const { return false; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }

    // What a renderer draws: the pixels themselves, or, for an image more than
    // drawn_side a side, a copy halved until it fits, made with the decode (on the thread
    // that decodes). A 4096 x 4096 skin is 64 MB, which a software renderer takes some
    // 45 ms just to make room for, and far more than a car on the screen shows.
    static constexpr int drawn_side = 2048;
    struct Drawn {
        int width, height;
        std::span<const std::uint8_t> pixels;
    };
    Drawn drawn() const;
    // Bumped whenever the size, the format or the pixels change, so that a renderer
    // knows when to upload again.
    unsigned revision() const { return m_revision; }

    // Decodes a PNG or JPEG image into this texture, which then takes the image's
    // size and RGBA8 pixels. Anything else (another format, a damaged file, a side
    // longer than max_side) leaves the texture as it was and returns false with the
    // reason in `error`. The dimensions are read and checked before any decoding.
    bool load_image(std::span<const std::uint8_t> bytes, std::string* error = nullptr, int max_side = 4096);

    // Textures named in scene data: image files under content/, loaded once and shared.
    static std::shared_ptr<Texture> load_asset(const std::string& path, std::string& error);
    const std::string& asset_path() const { return m_asset_path; }

    static std::size_t data_size(int width, int height, PixelFormat format);

    // The texture that this one takes the place of on a material (a new skin over the
    // last): a renderer that cannot show this one yet goes on showing that one.
    std::weak_ptr<const Texture> replaces;

private:
    int m_width = 0;
    int m_height = 0;
    PixelFormat m_format = PixelFormat::RGBA8;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint8_t> m_drawn_pixels; // empty when the pixels themselves are drawn
    int m_drawn_width = 0, m_drawn_height = 0;
    unsigned m_revision = 0;
    std::string m_asset_path;
};

}
