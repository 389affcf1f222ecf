#pragma once
// A rounded box of the interface (a button, an input field, a slider's track or
// handle) painted into pixels of its own: its face (the upper half may be another
// colour than the lower), a drop shadow the same shape under it and an outline along
// its edge, each smoothed over a pixel by its distance from the pixel's centre, as
// Dear ImGui smooths a fill and a stroke, and made into one colour that blends as the
// three would one over another. The interface draws the picture as a textured
// rectangle, which Mesa's software rasterizer blends some ten times more cheaply
// than it would work the distances out for each pixel in a shader.
#include <cstdint>
#include <vector>

namespace av {

struct UiBoxStyle {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f; // the face's edges, in window pixels
    float radius = 0.0f;                             // of its corners
    std::uint32_t upper = 0, lower = 0;              // the face's colours above and below its middle
    float drop = 0.0f;                               // the shadow's, down
    std::uint32_t shadow = 0;
    float outline_width = 1.0f;
    std::uint32_t outline = 0;
    // Colours are Dear ImGui's: red in the lowest byte, alpha in the highest.
};

// The pixels from (x, y) on, `width` by `height` of them, that the box touches, in
// rows from the top, each pixel blue, green, red, alpha (not multiplied by alpha).
// Its middle is plain, one colour above the face's middle and one below: the
// rectangle from column `inner_x0` to `inner_x1` and row `inner_y0` to `inner_y1`
// (from the picture's corner, the last ones not in it; none if they are equal) is
// `inner_upper` above row `inner_middle` and `inner_lower` from it on, so that it can
// be drawn as plain rectangles, cheaper than from a texture.
struct UiPicture {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
    int inner_x0 = 0, inner_y0 = 0, inner_middle = 0, inner_x1 = 0, inner_y1 = 0;
    std::uint32_t inner_upper = 0, inner_lower = 0; // as the box's colours
};

// A line of text's glyphs, each a rectangle of the font's texture (its alpha) in
// window pixels, drawn over their shadows: the same rectangles `drop` pixels right
// and down in `shadow` (none if its alpha is 0), then the glyphs in `color`, each
// over the ones before it, each pixel sampled bilinearly at its centre as a
// rectangle drawn with that texture shows it.
struct UiGlyph {
    float x0, y0, x1, y1; // on the window
    float u0, v0, u1, v1; // on the font's texture
};
struct UiTextLine {
    std::vector<UiGlyph> glyphs;
    std::uint32_t color = 0, shadow = 0; // as the box's colours
    int drop_x = 0, drop_y = 0;
};
struct UiFontAlpha {
    const std::uint8_t* alpha = nullptr; // a byte a texel, in rows from the top
    int width = 0, height = 0;
};
UiPicture paint_text_line(const UiTextLine& line, const UiFontAlpha& font);
// Where the line's picture lies, its pixels left out (none if no glyph covers a pixel).
UiPicture text_line_place(const UiTextLine& line);

// Where the box's picture lies, its pixels left out.
UiPicture box_place(const UiBoxStyle& box);

UiPicture paint_box(const UiBoxStyle& box);

}
