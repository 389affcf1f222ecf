#pragma once
// PNG and JPEG data into RGBA pixels. The decoder is compiled for these two formats
// alone, and each is asked by name, so that a failure names that format's own reason:
// a decoder that tries every format in turn reports the last one's ("bad png sig" for
// a damaged JPEG).
#include <cstdint>
#include <span>
#include <string>

namespace av::image_decoder {

enum class Format { Png, Jpeg };

// The size the data's header gives; false, with the reason, when it cannot be read.
bool size(std::span<const std::uint8_t> bytes, Format format, int& width, int& height, std::string& reason);
// The pixels, 4 bytes each, row by row from the top, for release(); null, with the
// reason, when the data cannot be decoded.
std::uint8_t* decode(std::span<const std::uint8_t> bytes, Format format, int& width, int& height, std::string& reason);
void release(std::uint8_t* pixels);

}
