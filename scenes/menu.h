#pragma once
// The click target of buttons that change the scene: the button's binding names it.
#include "engine/core/object.h"

#include <string>

class Menu : public av::Component {
    AV_COMPONENT(Menu)
public:
    // Loads the scene named `value`, which replaces the current one at the end of
    // this frame. A name that is not one of the game's scenes loads nothing; the
    // scene manager logs it.
    void ChangeScene(const std::string& value);
};
