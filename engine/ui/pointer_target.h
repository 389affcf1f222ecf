#pragma once
// What a pointer pressing at a point of the window reaches: the topmost interface
// object there that stops it (texts let it through, an image or a widget stops it),
// and on that object or above it the nearest button, slider or input field.
#include "engine/ui/rect_layout.h"

namespace av {

struct PointerTarget {
    Component* widget = nullptr;    // a Button, Slider or InputField; none where the press was stopped
    const UiElement* element = nullptr; // the widget's own element (the one the press landed on if not laid out)
};

PointerTarget pointer_target(const std::vector<UiElement>& elements, Vec2 at);

}
