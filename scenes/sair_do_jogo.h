#pragma once
// The click target of the buttons that leave the game: the run ends after this frame.
#include "engine/core/object.h"

class SairDoJogo : public av::Component {
    AV_COMPONENT(SairDoJogo)
public:
    void Sair();
};
