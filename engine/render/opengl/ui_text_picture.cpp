/*
 * Paints a line of text into a picture in main memory, sampling the font's alpha with linear
 * filtering. The box that the line touches is found first; the painting takes its size and origin
 * from it, so both have to round glyph edges and apply the shadow's drop alike. The shadow, if it
 * has any alpha, and then the text are blended into float layers, which become BGRA bytes at the
 * end.
 */
#include "engine/render/opengl/ui_box_picture.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

// Where a linearly filtered texture samples along one axis for each pixel of a run:
// the first of the two texels (its edge held) and the second's weight.
struct Tap {
    int first, second;
    float weight;
};

void taps(std::vector<Tap>& out, int pixels, float start, float step, int size)
{
    out.resize(static_cast<std::size_t>(pixels));
    for (int i = 0; i < pixels; ++i) {
        // `start` is the texture coordinate at the first pixel's near edge. The 0.5 added to i
        // moves to the pixel's centre; the 0.5 taken away puts whole values of t on texel centres.
        // With size 4, start 0 and step 0.125, pixel 0 gives t = -0.25, so k = -1 and both texels
        // clamp to 0.
        const float t = (start + (static_cast<float>(i) + 0.5f) * step) * static_cast<float>(size) - 0.5f;
        const float f = std::floor(t);
        const int k = static_cast<int>(f);
        out[static_cast<std::size_t>(i)] = {std::clamp(k, 0, size - 1), std::clamp(k + 1, 0, size - 1), t - f};
    }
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
        // A glyph from 2.5 to 4.6 takes pixels 2 to 4: the far edge rounds to 5, which is
        // exclusive.
        const int gx0 = first_pixel(g.x0), gy0 = first_pixel(g.y0);
        // A drop to the right or down moves only the far edges, so the box holds the glyph and its
        // shadow.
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
    std::vector<Tap> columns, rows;
    const auto draw = [&](std::uint32_t colour, int dx, int dy) {
        // Alpha is divided by 255 twice: once for its own byte and once for the font's bytes,
        // which are blended below as 0 to 255.
        const float r = static_cast<float>(colour & 0xFF) / 255.0f, g_ = static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                    b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f, a = static_cast<float>(colour >> 24) / 255.0f / 255.0f;
        for (const UiGlyph& g : line.glyphs) {
            // Its pixels, those whose centres it covers, moved by (dx, dy).
            const int column0 = first_pixel(g.x0), row0 = first_pixel(g.y0);
            const int width = first_pixel(g.x1) - column0, height = first_pixel(g.y1) - row0;
            if (width <= 0 || height <= 0)
                continue;
            const float du = (g.u1 - g.u0) / (g.x1 - g.x0), dv = (g.v1 - g.v0) / (g.y1 - g.y0);
            // The first pixel's edge seldom meets the glyph's, so the coordinate is carried over
            // to it: with x0 = 2.3, column 2 begins 0.3 of a pixel before u0.
            taps(columns, width, g.u0 + (static_cast<float>(column0) - g.x0) * du, du, font.width);
            taps(rows, height, g.v0 + (static_cast<float>(row0) - g.y0) * dv, dv, font.height);
            for (int j = 0; j < height; ++j) {
                const Tap& y = rows[static_cast<std::size_t>(j)];
                const std::uint8_t* upper = font.alpha + static_cast<std::size_t>(y.first) * static_cast<std::size_t>(font.width);
                const std::uint8_t* lower = font.alpha + static_cast<std::size_t>(y.second) * static_cast<std::size_t>(font.width);
                float* out = &layers[(static_cast<std::size_t>(row0 + dy + j - y0) * static_cast<std::size_t>(picture.width) +
                                      static_cast<std::size_t>(column0 + dx - x0)) *
                                     4];
                for (int i = 0; i < width; ++i, out += 4) {
                    const Tap& x = columns[static_cast<std::size_t>(i)];
                    const float top = static_cast<float>(upper[x.first]) + (static_cast<float>(upper[x.second]) - static_cast<float>(upper[x.first])) * x.weight;
                    const float bottom = static_cast<float>(lower[x.first]) + (static_cast<float>(lower[x.second]) - static_cast<float>(lower[x.first])) * x.weight;
                    const float alpha = a * (top + (bottom - top) * y.weight);
                    // What lies beneath is weakened by this glyph's alpha, and the glyph's colour
                    // enters already multiplied by it, so overlapping glyphs and the shadow add up
                    // without a division here.
                    out[0] = r * alpha + out[0] * (1.0f - alpha);
                    out[1] = g_ * alpha + out[1] * (1.0f - alpha);
                    out[2] = b * alpha + out[2] * (1.0f - alpha);
                    out[3] = alpha + out[3] * (1.0f - alpha);
                }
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
        // Where nothing was drawn alpha is 0 and cannot be divided by; such pixels come out all
        // zero.
        const float unmultiply = alpha > 0.0f ? 1.0f / alpha : 0.0f;
        picture.bgra[i] = to_byte(layers[i + 2] * unmultiply);
        picture.bgra[i + 1] = to_byte(layers[i + 1] * unmultiply);
        picture.bgra[i + 2] = to_byte(layers[i] * unmultiply);
        picture.bgra[i + 3] = to_byte(alpha);
    }
    return picture;
}

}
