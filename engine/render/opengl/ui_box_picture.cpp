#include "engine/render/opengl/ui_box_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace av {

namespace {

struct Colour {
    float r, g, b, a;
};

Colour unpack(std::uint32_t c)
{
    const auto channel = [&](int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; };
    return {channel(0), channel(8), channel(16), channel(24)};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// How far (x, y) lies outside a rounded rectangle round the origin (negative inside).
float outside(float x, float y, float half_width, float half_height, float radius)
{
    const float qx = std::abs(x) - half_width + radius, qy = std::abs(y) - half_height + radius;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); }

// The largest rectangle round the picture's middle whose rows above `middle` are all
// the colour of the middle column's pixel just above it, and the rows from it on that
// of the pixel on it: from the middle out along the middle column and row, then
// narrowed until every pixel is its half's colour.
void find_plain_middle(UiPicture& p, int middle)
{
    const auto pixel = [&](int column, int row) {
        std::uint32_t v;
        std::memcpy(&v, &p.bgra[(static_cast<std::size_t>(row) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(column)) * 4], 4);
        return v;
    };
    const int centre = p.width / 2;
    if (middle < 1 || middle >= p.height)
        return;
    const std::uint32_t upper = pixel(centre, middle - 1), lower = pixel(centre, middle);
    int y0 = middle - 1, y1 = middle + 1;
    while (y0 > 0 && pixel(centre, y0 - 1) == upper)
        --y0;
    while (y1 < p.height && pixel(centre, y1) == lower)
        ++y1;
    int x0 = centre, x1 = centre + 1;
    while (x0 > 0 && pixel(x0 - 1, middle - 1) == upper && pixel(x0 - 1, middle) == lower)
        --x0;
    while (x1 < p.width && pixel(x1, middle - 1) == upper && pixel(x1, middle) == lower)
        ++x1;
    const auto plain = [&] {
        for (int row = y0; row < y1; ++row)
            for (int column = x0; column < x1; ++column)
                if (pixel(column, row) != (row < middle ? upper : lower))
                    return false;
        return true;
    };
    while (x0 < x1 && y0 < middle && middle < y1 && !plain()) {
        ++x0, --x1;
        ++y0, --y1;
    }
    if (x0 >= x1 || y0 >= middle || middle >= y1)
        return;
    const auto as_colour = [](std::uint32_t bgra) { // blue in the lowest byte, to red in the lowest
        return (bgra & 0xFF00FF00u) | ((bgra & 0xFFu) << 16) | ((bgra >> 16) & 0xFFu);
    };
    p.inner_x0 = x0;
    p.inner_x1 = x1;
    p.inner_y0 = y0;
    p.inner_middle = middle;
    p.inner_y1 = y1;
    p.inner_upper = as_colour(upper);
    p.inner_lower = as_colour(lower);
}

}

UiPicture box_place(const UiBoxStyle& b)
{
    UiPicture place;
    if (b.x1 <= b.x0 || b.y1 <= b.y0)
        return place;
    // The outline's smoothing reaches a pixel past half its width, the shadow a pixel
    // past its drop; beyond, every part is clear.
    const float margin = 1.0f + b.outline_width * 0.5f;
    const float below = std::max(margin, (b.shadow >> 24) != 0 ? b.drop + 1.0f : 0.0f);
    place.x = static_cast<int>(std::floor(b.x0 - margin));
    place.y = static_cast<int>(std::floor(b.y0 - margin));
    place.width = static_cast<int>(std::ceil(b.x1 + margin)) - place.x;
    place.height = static_cast<int>(std::ceil(b.y1 + below)) - place.y;
    return place;
}

UiPicture paint_box(const UiBoxStyle& b)
{
    UiPicture picture = box_place(b);
    if (picture.width <= 0)
        return picture;
    const float half_width = (b.x1 - b.x0) * 0.5f, half_height = (b.y1 - b.y0) * 0.5f;
    const float centre_x = (b.x0 + b.x1) * 0.5f, centre_y = (b.y0 + b.y1) * 0.5f;
    const Colour upper = unpack(b.upper), lower = unpack(b.lower), shadow = unpack(b.shadow), outline = unpack(b.outline);
    picture.bgra.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    // The outline runs half a pixel inside the edge.
    const float line_radius = std::min(b.radius, std::min(half_width, half_height) - 0.5f);
    std::uint8_t* out = picture.bgra.data();
    for (int row = 0; row < picture.height; ++row) {
        const float y = static_cast<float>(picture.y + row) + 0.5f - centre_y;
        const Colour& face = y < 0.0f ? upper : lower;
        for (int column = 0; column < picture.width; ++column, out += 4) {
            const float x = static_cast<float>(picture.x + column) + 0.5f - centre_x;
            const float s = shadow.a * clamp01(0.5f - outside(x, y - b.drop, half_width, half_height, b.radius));
            const float f = face.a * clamp01(0.5f - outside(x, y, half_width, half_height, b.radius));
            const float line = outside(x, y, half_width - 0.5f, half_height - 0.5f, line_radius);
            const float o = outline.a * clamp01(0.5f * b.outline_width + 0.5f - std::abs(line));
            const float alpha = 1.0f - (1.0f - s) * (1.0f - f) * (1.0f - o);
            if (alpha <= 0.0f) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            const auto blend = [&](float sc, float fc, float oc) { return (oc * o + (fc * f + sc * s * (1.0f - f)) * (1.0f - o)) / alpha; };
            out[0] = to_byte(blend(shadow.b, face.b, outline.b));
            out[1] = to_byte(blend(shadow.g, face.g, outline.g));
            out[2] = to_byte(blend(shadow.r, face.r, outline.r));
            out[3] = to_byte(alpha);
        }
    }
    // The face changes colour at the first row whose pixels' centres lie below its middle.
    find_plain_middle(picture, static_cast<int>(std::ceil(centre_y - 0.5f)) - picture.y);
    return picture;
}

}
