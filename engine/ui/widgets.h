#pragma once
// The interface widgets as a retained model: what they hold and what they do when
// the player uses them. Drawing and layout live with the renderer.
#include "engine/core/object.h"
#include "engine/ui/click_event.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace av {

class Button final : public Component {
    AV_COMPONENT(Button)
public:
    bool interactable = true;
    ClickEvent on_click;
    // A key of the keyboard (a name such as "escape") that clicks the button when it
    // goes down, where the pointer could press it; empty: none.
    std::string key;

    // A click by the player, however it comes (the pointer, the button's key, the
    // headless runner): reaches the bindings and listeners only while the button is
    // active, enabled and interactable and not greyed. Returns whether it did.
    bool click();
    // Its own image is switched off: it shows only its label and takes no press. A
    // garage shows the buy or the start button of a spot this way.
    bool greyed() const;

    void on_enable() override;
    void update() override;

private:
    bool reachable();

    // The frame the button last came on: a key that went down before the frame
    // began was pressed while the button was not there.
    unsigned long long m_enabled_frame = 0;
};

class Text final : public Component {
    AV_COMPONENT(Text)
public:
    std::string text;
    float font_size = 24.0f;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

class Image final : public Component {
    AV_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    Type type = Type::Simple;
    FillMethod fill_method = FillMethod::Horizontal;
    int fill_origin = 0; // for a horizontal fill: 0 fills from the left, 1 from the right
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};

    float fill_amount() const { return m_fill_amount; }
    void set_fill_amount(float amount);

private:
    float m_fill_amount = 1.0f; // always within [0, 1]
};

constexpr std::array<std::pair<Image::Type, const char*>, 4> enum_names(Image::Type)
{
    return {{{Image::Type::Simple, "Simple"}, {Image::Type::Sliced, "Sliced"}, {Image::Type::Tiled, "Tiled"},
             {Image::Type::Filled, "Filled"}}};
}
constexpr std::array<std::pair<Image::FillMethod, const char*>, 5> enum_names(Image::FillMethod)
{
    return {{{Image::FillMethod::Horizontal, "Horizontal"}, {Image::FillMethod::Vertical, "Vertical"},
             {Image::FillMethod::Radial90, "Radial90"}, {Image::FillMethod::Radial180, "Radial180"},
             {Image::FillMethod::Radial360, "Radial360"}}};
}

// The value always lies within [min_value, max_value], also when the range changes.
class Slider final : public Component {
    AV_COMPONENT(Slider)
public:
    float value() const { return m_value; }
    float min_value() const { return m_min; }
    float max_value() const { return m_max; }
    void set_value(float v);
    void set_min_value(float v);
    void set_max_value(float v);
    // Run-time listeners of value changes made by the player or by code.
    void add_listener(Component& owner, const char* step, std::function<void(float)> call);

private:
    void clamp_value();
    float m_value = 0.0f;
    float m_min = 0.0f;
    float m_max = 1.0f;
    struct Listener {
        Ref<Component> owner;
        const char* step;
        std::function<void(float)> call;
    };
    std::vector<Listener> m_listeners;
};

// Lines and filled shapes that a game component draws into the object's rectangle
// (a map, an arrow). Points run from (0, 0), the rectangle's lower left corner, to
// (1, 1), its upper right, so a drawing keeps its place in any window; what falls
// outside the rectangle is cut off. Line widths are in canvas units. The paths are
// written at run time and are not part of the scene's data.
class Drawing final : public Component {
    AV_COMPONENT(Drawing)
public:
    struct Path {
        enum class Kind {
            Segments, // separate lines, two points each
            Line,     // one line through every point
            Shape,    // one filled convex shape
        };
        Kind kind = Kind::Line;
        Vec4 color{1.0f};
        float width = 2.0f;
        std::vector<Vec2> points;
    };
    std::vector<Path> paths;
};

class InputField final : public Component {
    AV_COMPONENT(InputField)
public:
    std::string text;
    int character_limit = 0; // 0: no limit
    // Typing by the player: appends, or replaces the whole text with set_text().
    void type(const std::string& typed);
};

}
