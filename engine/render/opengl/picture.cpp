/*
 * Reads single pixels from a tightly packed RGBA buffer and saves the whole of it as a PNG,
 * reporting failure through the return value.
 */
#include "engine/render/opengl/picture.h"

#include <stb_image_write.h>

namespace av {

glm::u8vec4 Picture::at(int x, int y) const
{
    // With a width of 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2), rgba.at(i + 3)};
}

bool Picture::write_png(const std::filesystem::path& file, std::string* error) const
{
    // stb takes the buffer's length on faith, so a mismatched size must stop here.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error)
            *error = "the picture is empty";
        return false;
    }
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (error)
            *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}
