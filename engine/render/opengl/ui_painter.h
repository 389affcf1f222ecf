#pragma once
// Draws the interface widgets where the layout puts them: buttons in their image's
// colour with their labels, texts in DejaVu Sans (every accent of Portuguese),
// images plain or filled (progress bars), sliders with a handle, input fields with
// a caret. Dear ImGui's draw lists and font atlas make the plain fills and the
// glyphs; rounded boxes, straight lines and shadowed texts have shaders of their own.
// Needs a current OpenGL 3.3 context.
#include "engine/ui/rect_layout.h"

#include <memory>
#include <string>
#include <vector>

namespace av {

class InputField;
class World;

// What the painter shows of the player's hands on the widgets. The pointers are only
// compared, never followed, so a widget destroyed since costs nothing.
struct UiInteraction {
    const Component* hovered = nullptr;
    std::vector<const Component*> pressed;
    const InputField* focused = nullptr;
    bool caret_visible = true;
};

// A slider's handle travels between its ends less half its height on each side;
// drawing and dragging share this geometry.
float slider_handle_x(const ScreenRect& rect, float fraction);
float slider_fraction_at(const ScreenRect& rect, float x);

class UiPainter {
public:
    UiPainter();
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Draws the world's interface over what the bound framebuffer holds.
    void paint(World& world, int width, int height, const UiInteraction& interaction, float seconds);

    // The font file the texts are drawn with ("" for Dear ImGui's own, Latin-1 only).
    const std::string& font_file() const;
    bool has_glyph(char32_t c) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}
