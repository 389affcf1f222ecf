// The bounded decode of a downloaded skin or a content texture: PNG or JPEG bytes,
// at most a small side here so that the fuzzer spends its time in the decoder.
#include "engine/render/texture.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    av::Texture texture(4, 4, av::PixelFormat::DXT1);
    std::string error;
    texture.load_image({data, size}, &error, 1024);
    return 0;
}
