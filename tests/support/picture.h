#pragma once
// Pictures that avenida rendered off screen, read back for their pixels, and whether this
// machine can make an OpenGL context to render them at all.
#include "engine/app/window.h"

#include <stb_image.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace av::test {

struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool load(const std::filesystem::path& file)
    {
        int channels = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
        if (!data)
            return false;
        rgb.assign(data, data + static_cast<std::size_t>(width) * height * 3);
        stbi_image_free(data);
        return true;
    }
    // Colours at 5 bits a channel: a plain picture has one or two.
    std::size_t colours() const
    {
        std::set<int> seen;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            seen.insert((rgb[i] >> 3) << 10 | (rgb[i + 1] >> 3) << 5 | (rgb[i + 2] >> 3));
        return seen.size();
    }
    int bright_pixels(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                n += p[0] > 210 && p[1] > 210 && p[2] > 210;
            }
        return n;
    }
    // The mean colour of a rectangle, 0 to 255 a channel (x and y from the top left).
    std::array<double, 3> mean(int x0, int y0, int x1, int y1) const
    {
        std::array<double, 3> sum{};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
        const double n = static_cast<double>(x1 - x0) * (y1 - y0);
        return {sum[0] / n, sum[1] / n, sum[2] / n};
    }
};

// Why this machine cannot make an OpenGL context at all, or "".
inline const std::string& gl_missing()
{
    static const std::string why = [] {
        std::string error;
        return Window::open(WindowOptions::hidden(16, 16), error) ? std::string() : error;
    }();
    return why;
}

}
