#include "engine/render/opengl/ui_box_picture.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

// The font's alpha at (u, v) as a linearly filtered texture gives it, its edges held.
float sample(const UiFontAlpha& font, float u, float v)
{
    const float x = u * static_cast<float>(font.width) - 0.5f, y = v * static_cast<float>(font.height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    const auto texel = [&](int column, int row) {
        column = std::clamp(column, 0, font.width - 1);
        row = std::clamp(row, 0, font.height - 1);
        return static_cast<float>(font.alpha[static_cast<std::size_t>(row) * static_cast<std::size_t>(font.width) +
                                             static_cast<std::size_t>(column)]) /
               255.0f;
    };
    const int c = static_cast<int>(fx), r = static_cast<int>(fy);
    const float top = texel(c, r) + (texel(c + 1, r) - texel(c, r)) * ax;
    const float bottom = texel(c, r + 1) + (texel(c + 1, r + 1) - texel(c, r + 1)) * ax;
    return top + (bottom - top) * ay;
}

// The first pixel whose centre lies at or past `edge`.
int first_pixel(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

}

UiPicture text_line_place(const UiTextLine& line)
{
    UiPicture place;
    const bool shadowed = (line.shadow >> 24) != 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const UiGlyph& g : line.glyphs) {
        const int gx0 = first_pixel(g.x0), gy0 = first_pixel(g.y0);
        const int gx1 = first_pixel(g.x1) + (shadowed ? line.drop_x : 0), gy1 = first_pixel(g.y1) + (shadowed ? line.drop_y : 0);
        if (gx1 <= gx0 || gy1 <= gy0)
            continue;
        x0 = any ? std::min(x0, gx0) : gx0;
        y0 = any ? std::min(y0, gy0) : gy0;
        x1 = any ? std::max(x1, gx1) : gx1;
        y1 = any ? std::max(y1, gy1) : gy1;
        any = true;
    }
    if (any)
        place = {x0, y0, x1 - x0, y1 - y0, {}};
    return place;
}

UiPicture paint_text_line(const UiTextLine& line, const UiFontAlpha& font)
{
    UiPicture picture = text_line_place(line);
    if (picture.width <= 0)
        return picture;
    const bool shadowed = (line.shadow >> 24) != 0;
    const int x0 = picture.x, y0 = picture.y;
    // Colour multiplied by alpha, and alpha, of every layer so far over a clear picture.
    std::vector<float> layers(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4, 0.0f);
    const auto draw = [&](std::uint32_t colour, int dx, int dy) {
        const float r = static_cast<float>(colour & 0xFF) / 255.0f, g_ = static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                    b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f, a = static_cast<float>(colour >> 24) / 255.0f;
        for (const UiGlyph& g : line.glyphs) {
            const float gx0 = g.x0 + static_cast<float>(dx), gy0 = g.y0 + static_cast<float>(dy);
            const float du = (g.u1 - g.u0) / (g.x1 - g.x0), dv = (g.v1 - g.v0) / (g.y1 - g.y0);
            for (int row = first_pixel(gy0); row < first_pixel(g.y1 + static_cast<float>(dy)); ++row)
                for (int column = first_pixel(gx0); column < first_pixel(g.x1 + static_cast<float>(dx)); ++column) {
                    const float u = g.u0 + (static_cast<float>(column) + 0.5f - gx0) * du;
                    const float v = g.v0 + (static_cast<float>(row) + 0.5f - gy0) * dv;
                    const float alpha = a * sample(font, u, v);
                    float* out = &layers[(static_cast<std::size_t>(row - y0) * static_cast<std::size_t>(picture.width) +
                                          static_cast<std::size_t>(column - x0)) *
                                         4];
                    out[0] = r * alpha + out[0] * (1.0f - alpha);
                    out[1] = g_ * alpha + out[1] * (1.0f - alpha);
                    out[2] = b * alpha + out[2] * (1.0f - alpha);
                    out[3] = alpha + out[3] * (1.0f - alpha);
                }
        }
    };
    if (shadowed)
        draw(line.shadow, line.drop_x, line.drop_y);
    draw(line.color, 0, 0);
    picture.bgra.resize(layers.size());
    const auto to_byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (std::size_t i = 0; i < layers.size(); i += 4) {
        const float alpha = layers[i + 3];
        const float unmultiply = alpha > 0.0f ? 1.0f / alpha : 0.0f;
        picture.bgra[i] = to_byte(layers[i + 2] * unmultiply);
        picture.bgra[i + 1] = to_byte(layers[i + 1] * unmultiply);
        picture.bgra[i + 2] = to_byte(layers[i] * unmultiply);
        picture.bgra[i + 3] = to_byte(alpha);
    }
    return picture;
}

}
