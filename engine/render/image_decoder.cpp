#include "engine/render/image_decoder.h"

#include <algorithm>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace av::image_decoder {

namespace {

stbi__context context(std::span<const std::uint8_t> bytes)
{
    stbi__context s;
    stbi__start_mem(&s, bytes.data(), static_cast<int>(bytes.size()));
    return s;
}

std::string failure() { return stbi_failure_reason() ? stbi_failure_reason() : "damaged data"; }

// The decoder trusts a JPEG's Huffman tables to hold at most 256 codes and writes past
// its tables when one claims more (16 counts of up to 255 each), so every table is
// checked first. Walks the segments from the start of the image, and the scans' data
// up to the next marker.
bool huffman_tables_fit(std::span<const std::uint8_t> b)
{
    std::size_t at = 2; // past the start of image
    while (at + 1 < b.size()) {
        if (b[at] != 0xFF) { // scan data
            ++at;
            continue;
        }
        const std::uint8_t marker = b[at + 1];
        at += 2;
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at -= marker == 0xFF ? 1 : 0; // a fill byte: the marker follows
            continue;
        }
        if (marker == 0xD9 || at + 2 > b.size())
            return true;
        const std::size_t length = static_cast<std::size_t>(b[at]) << 8 | b[at + 1];
        if (marker == 0xC4) {
            // As the decoder reads the segment: tables while its length says there are
            // bytes left, and zeros past the end of the data.
            const auto byte = [&](std::size_t i) -> std::size_t { return i < b.size() ? b[i] : 0; };
            std::size_t t = at + 2;
            for (long left = static_cast<long>(length) - 2; left > 0;) {
                std::size_t codes = 0;
                for (std::size_t i = 1; i <= 16; ++i)
                    codes += byte(t + i);
                if (codes > 256)
                    return false;
                t += 17 + codes;
                left -= 17 + static_cast<long>(codes);
            }
        }
        at += length;
    }
    return true;
}

// The decoder makes room for a PNG chunk as its length claims, up to a gigabyte, before
// it reads a byte of it: a chunk must lie within the data.
bool png_chunks_fit(std::span<const std::uint8_t> b)
{
    for (std::size_t at = 8; at + 8 <= b.size();) {
        const std::size_t length = static_cast<std::size_t>(b[at]) << 24 | static_cast<std::size_t>(b[at + 1]) << 16 |
                                   static_cast<std::size_t>(b[at + 2]) << 8 | b[at + 3];
        if (length > b.size() - at - 8)
            return false;
        at += 12 + length; // length, type, data, check sum
    }
    return true;
}

bool refuse_bad_tables(std::span<const std::uint8_t> bytes, Format format, std::string& reason)
{
    if (format == Format::Jpeg && !huffman_tables_fit(bytes))
        reason = "bad DHT header";
    else if (format == Format::Png && !png_chunks_fit(bytes))
        reason = "a chunk runs past the end of the data";
    else
        return false;
    return true;
}

}

bool size(std::span<const std::uint8_t> bytes, Format format, int& width, int& height, std::string& reason)
{
    if (refuse_bad_tables(bytes, format, reason))
        return false;
    stbi__context s = context(bytes);
    int channels = 0;
    stbi__g_failure_reason = nullptr;
    if (format == Format::Png ? stbi__png_info(&s, &width, &height, &channels)
                              : stbi__jpeg_info(&s, &width, &height, &channels))
        return true;
    reason = failure();
    return false;
}

std::uint8_t* decode(std::span<const std::uint8_t> bytes, Format format, int& width, int& height, std::string& reason)
{
    if (refuse_bad_tables(bytes, format, reason))
        return nullptr;
    stbi__context s = context(bytes);
    stbi__result_info info{};
    int channels = 0;
    stbi__g_failure_reason = nullptr;
    void* pixels = format == Format::Png ? stbi__png_load(&s, &width, &height, &channels, 4, &info)
                                         : stbi__jpeg_load(&s, &width, &height, &channels, 4, &info);
    if (pixels && info.bits_per_channel == 16) { // a 16-bit PNG: to 8 bits a channel
        pixels = stbi__convert_16_to_8(static_cast<stbi__uint16*>(pixels), width, height, 4);
    }
    if (!pixels)
        reason = failure();
    return static_cast<std::uint8_t*>(pixels);
}

void release(std::uint8_t* pixels) { stbi_image_free(pixels); }

}
