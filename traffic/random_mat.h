#pragma once
// Paints one material of its object's mesh renderer in a random colour when it
// starts. The renderer's materials become this object's own copies first, so other
// objects that share them keep their colours.
#include "engine/core/object.h"

class RandomMat : public av::Component {
    AV_COMPONENT(RandomMat)
public:
    int IndexPrincipal = 0; // the material to colour, in the renderer's list

    void start() override;
};
