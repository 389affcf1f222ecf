#pragma once
// The player's hands on the interface: pointers (the mouse, fingers on a touch
// screen) pressing buttons, dragging sliders and giving an input field the
// keyboard, and the text typed into it. Positions are window pixels from the top
// left; what they hit is found in the layout of that moment. Every effect reaches
// the widgets as an input event of the next frame, as the frame loop delivers them.
//
// A press goes to the topmost widget under the pointer (texts let it through, an
// image stops it) and up to the nearest button, slider or input field on its
// object or above it. A button is clicked when the pointer that pressed it lets go
// over it again.
#include "engine/core/handle.h"
#include "engine/math/math.h"
#include "engine/render/opengl/ui_painter.h"

#include <functional>
#include <map>
#include <string>

namespace av {

class Button;
class InputField;
class Slider;
class World;

// One call that changed what the interface's input holds, for a recording of it.
struct UiEvent {
    enum class Kind { Resize, PointerDown, PointerMove, PointerUp, FocusLost, Text, Key };
    Kind kind = Kind::Resize;
    int pointer = 0;
    Vec2 at{0.0f};
    std::string text; // Text: the typed text; Key: the key's name
    int width = 0;    // Resize, and the window's size at a pointer's event
    int height = 0;
};

class UiInput {
public:
    explicit UiInput(World& world) : m_world(world) {}

    void set_window_size(int width, int height);

    // Pointer 0 is the mouse; touches take numbers of their own.
    void pointer_down(int pointer, Vec2 at);
    void pointer_move(int pointer, Vec2 at);
    void pointer_up(int pointer, Vec2 at);
    // Every pointer let go, the field without the keyboard (the window lost focus).
    void release_all();

    // Whether an input field has the keyboard: then typed keys are text, not game keys.
    bool typing() const;
    // Typed text (UTF-8) for the field with the keyboard.
    void text(const std::string& typed);
    // Editing keys of the field with the keyboard ("backspace"; "return", "enter" and
    // "escape" let the field go). Returns whether the key was taken.
    bool key(const std::string& name);

    // Whether some pointer holds this button down now (on-screen pedals).
    bool held(const Button& button) const;
    UiInteraction interaction() const;

    // Told of every call that changes something: a new window size, every press,
    // moves of a pressed pointer, releases of one, typing and editing keys while a field
    // has the keyboard. Moves of a pointer that holds nothing change only the hover.
    void set_observer(std::function<void(const UiEvent&)> observer) { m_observer = std::move(observer); }

private:
    struct Target {
        Ref<Component> widget; // a Button, Slider or InputField; missing where the press was stopped
        ScreenRect rect;
    };
    Target hit(Vec2 at) const;
    void drag(const Ref<Component>& slider, const ScreenRect& rect, float x);

    World& m_world;
    float m_width = 0.0f;
    float m_height = 0.0f;
    std::map<int, Target> m_pressed;
    Ref<Component> m_hovered;
    Ref<Component> m_focused;
    std::function<void(const UiEvent&)> m_observer;

    void tell(UiEvent::Kind kind, int pointer = 0, Vec2 at = Vec2(0.0f), std::string text = {});
};

}
