#pragma once
// A rendered picture in memory: RGBA, rows from the top. Screenshots and picture
// tests read it.
#include "engine/math/math.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace av {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y) from the top left, each channel 0 to 255.
    glm::u8vec4 at(int x, int y) const;
    // Writes a PNG; returns false with the reason in `error`.
    bool write_png(const std::filesystem::path& file, std::string* error = nullptr) const;
};

}
