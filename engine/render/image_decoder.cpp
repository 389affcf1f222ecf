#include "engine/render/image_decoder.h"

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

}

bool size(std::span<const std::uint8_t> bytes, Format format, int& width, int& height, std::string& reason)
{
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
