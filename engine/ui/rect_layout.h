#pragma once
// Where interface objects sit on the screen: each one's rectangle follows anchors in
// its parent's rectangle, so a layout made for one window size fits any other.
//
// A canvas is a root object with a Canvas, or a root object on the "UI" layer. Its
// rectangle is the whole window, measured in canvas units: the window scaled so that
// the reference resolution fits (between the width and the height by `match`).
// Inside it, an object with a RectLayout takes the span between its anchors (0 to 1
// across the parent), grows it by `size`, and places its pivot at the anchors' point
// plus `offset` plus its own position's x and y. Canvas units run with y up.
//
// An object without a RectLayout is centred on its parent's centre, moved by its
// position, with a size that suits its widget (200 x 64 for a button or an image,
// 320 x 32 for a slider, 420 x 56 for an input field); a Text under a widget fills
// its parent, and any other Text takes the size of what it says.
#include "engine/core/object.h"
#include "engine/scene/field_codec.h"

#include <array>
#include <utility>
#include <vector>

namespace av {

class World;

class Canvas final : public Component {
    AV_COMPONENT(Canvas)
public:
    Vec2 reference_resolution{1280.0f, 720.0f};
    float match = 0.5f;  // 0: scale with the window's width, 1: with its height
    int sort_order = 0;  // canvases with greater orders draw later, on top
};

class RectLayout final : public Component {
    AV_COMPONENT(RectLayout)
public:
    enum class Alignment {
        UpperLeft, UpperCenter, UpperRight,
        MiddleLeft, MiddleCenter, MiddleRight,
        LowerLeft, LowerCenter, LowerRight,
    };

    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 size{100.0f, 100.0f};     // canvas units added to the span between the anchors
    Vec2 offset{0.0f, 0.0f};       // the pivot's distance from its anchor point
    Alignment text_alignment = Alignment::MiddleCenter; // where a Text on this object sits
};

constexpr std::array<std::pair<RectLayout::Alignment, const char*>, 9> enum_names(RectLayout::Alignment)
{
    using A = RectLayout::Alignment;
    return {{{A::UpperLeft, "UpperLeft"}, {A::UpperCenter, "UpperCenter"}, {A::UpperRight, "UpperRight"},
             {A::MiddleLeft, "MiddleLeft"}, {A::MiddleCenter, "MiddleCenter"}, {A::MiddleRight, "MiddleRight"},
             {A::LowerLeft, "LowerLeft"}, {A::LowerCenter, "LowerCenter"}, {A::LowerRight, "LowerRight"}}};
}

// A rectangle in window pixels, from the top left corner, y down.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// One interface object as laid out for a window size.
struct UiElement {
    GameObject* object = nullptr;
    ScreenRect rect;
    float scale = 1.0f;     // window pixels per canvas unit
    bool fits_text = false; // a Text that takes the size of what it says: rect is its pivot point
    RectLayout::Alignment alignment = RectLayout::Alignment::MiddleCenter;
};

// The active interface objects of the world in drawing order (canvases by sort order,
// then parents before children in scene order), laid out for a window of this size.
std::vector<UiElement> layout_ui(World& world, float window_width, float window_height);
const UiElement* find_element(const std::vector<UiElement>& elements, const GameObject& object);

// Window pixels per canvas unit for a canvas's reference resolution and match.
float canvas_scale(Vec2 window, Vec2 reference_resolution, float match);

template <> struct Codec<Vec2> {
    static std::string expected() { return "an array of 2 numbers"; }
    static void read(const Json& j, Vec2& v, LoadContext& c)
    {
        read_floats(j, &v.x, 2, 0, expected(), c);
    }
    static Json write(const Vec2& v) { return Json::array({float_json(v.x), float_json(v.y)}); }
};

}
