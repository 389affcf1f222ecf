#pragma once
// A button's target that shows an object while it is hidden and hides it while it
// shows: the HUD's panels that open and shut.
#include "engine/core/object.h"

class Alternar : public av::Component {
    AV_COMPONENT(Alternar)
public:
    av::Ref<av::GameObject> Objeto;

    void alternar();
};
