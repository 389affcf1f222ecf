/*
 * Turns image bytes into RGBA8 pixels and keeps, for large images, a smaller copy to draw. Loading
 * checks the signature, then the size in the header, then the decode's result; the members are
 * written only after the last check, so a refused image changes nothing. Loading by path goes the
 * same way inside the shared cache's loader, and the reason for a failure is passed on with the
 * path.
 */
#include "engine/render/texture.h"
#include "engine/core/asset_cache.h"
#include "engine/core/paths.h"
#include "engine/render/image_decoder.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <map>

namespace av {

namespace {

bool is_png(std::span<const std::uint8_t> b)
{
    static constexpr std::uint8_t magic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return b.size() >= sizeof magic && std::equal(std::begin(magic), std::end(magic), b.begin());
}

bool is_jpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// An RGBA image at half its size, each pixel the mean of the (up to) four it covers.
std::vector<std::uint8_t> halved(std::span<const std::uint8_t> px, int& w, int& h)
{
    // An odd side loses its last column or row: 5 pixels become 2, made from the first 4. A side
    // of 1 stays 1, and the clamps in `at` then read that pixel twice.
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(hw) * hh * 4);
    auto at = [&](int x, int y, int c) {
        return px[(static_cast<std::size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)) * 4 + c];
    };
    for (int y = 0; y < hh; ++y)
        for (int x = 0; x < hw; ++x)
            for (int c = 0; c < 4; ++c) {
                const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 rounds to the nearest, halves up: a sum of 42 gives 11.
                out[(static_cast<std::size_t>(y) * hw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
    w = hw;
    h = hh;
    return out;
}

void set_error(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

}

const char* pixel_format_name(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8: return "RGBA8";
    case PixelFormat::DXT1: return "DXT1";
    }
    return "?";
}

std::size_t Texture::data_size(int width, int height, PixelFormat format)
{
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    const auto h = static_cast<std::size_t>(std::max(height, 0));
    // Blocks are counted whole: 5 x 5 pixels take 2 x 2 blocks, 32 bytes.
    if (format == PixelFormat::DXT1)
        return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    return w * h * 4;
}

// Negative sides count as 0 here and in data_size(), so the stored sides and the pixel data agree.
Texture::Texture(int width, int height, PixelFormat format)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_format(format),
      m_pixels(data_size(width, height, format), 0)
{
}

bool Texture::load_image(std::span<const std::uint8_t> bytes, std::string* error, int max_side)
{
    if (bytes.empty()) {
        set_error(error, "no image data");
        return false;
    }
    if (!is_png(bytes) && !is_jpeg(bytes)) {
        set_error(error, "the data is neither a PNG nor a JPEG image");
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        set_error(error, "the image file is too large");
        return false;
    }
    const auto format = is_png(bytes) ? image_decoder::Format::Png : image_decoder::Format::Jpeg;
    int w = 0, h = 0;
    std::string reason;
    if (!image_decoder::size(bytes, format, w, h, reason)) {
        set_error(error, "the image cannot be read: " + reason);
        return false;
    }
    if (w <= 0 || h <= 0 || w > max_side || h > max_side) {
        set_error(error, "the image is " + std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " +
                             std::to_string(max_side) + " a side is accepted");
        return false;
    }
    int dw = 0, dh = 0;
    // The buffer is the decoder's and has to go back through release() on both ways out below.
    std::uint8_t* decoded = image_decoder::decode(bytes, format, dw, dh, reason);
    if (!decoded) {
        set_error(error, "the image cannot be decoded: " + reason);
        return false;
    }
    // The copy below reads w x h x 4 bytes, so a smaller decode would be read past its end.
    if (dw != w || dh != h) { // the header and the decode must agree on the size
        image_decoder::release(decoded);
        set_error(error, "the image's size changed while it was decoded");
        return false;
    }
    m_width = w;
    m_height = h;
    m_format = PixelFormat::RGBA8;
    m_pixels.assign(decoded, decoded + data_size(w, h, PixelFormat::RGBA8));
    image_decoder::release(decoded);
    // An empty vector means that the pixels themselves are drawn; clearing it also makes the first
    // halving start from the new pixels, not from the last image's copy.
    m_drawn_pixels.clear();
    m_drawn_width = w;
    m_drawn_height = h;
    // Both sides halve together until the longer fits: 4096 x 1024 becomes 2048 x 512. halved()
    // updates the sides through its references and returns a new buffer, so its source may be
    // m_drawn_pixels itself.
    while (m_drawn_width > drawn_side || m_drawn_height > drawn_side)
        m_drawn_pixels = halved(m_drawn_pixels.empty() ? std::span<const std::uint8_t>(m_pixels) : m_drawn_pixels,
                                m_drawn_width, m_drawn_height);
    ++m_revision;
    return true;
}

// The span points into this texture's own storage, so it must not be kept across a load_image() or
// past the texture's end.
Texture::Drawn Texture::drawn() const
{
    if (m_drawn_pixels.empty())
        return {m_width, m_height, m_pixels};
    return {m_drawn_width, m_drawn_height, m_drawn_pixels};
}

std::shared_ptr<Texture> Texture::load_asset(const std::string& path, std::string& error)
{
    return load_shared_asset<Texture>(path, error, [&](const std::filesystem::path& file, std::string& why) {
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened yields no bytes, which load_image() refuses as "no image
        // data".
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto texture = std::make_shared<Texture>(0, 0, PixelFormat::RGBA8);
        std::string decode_error;
        if (!texture->load_image(bytes, &decode_error)) {
            why = "\"" + path + "\" is not a usable texture: " + decode_error;
            return std::shared_ptr<Texture>();
        }
        texture->m_asset_path = path;
        return texture;
    });
}

}
