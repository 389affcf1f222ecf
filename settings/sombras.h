#pragma once
// Keeps all shadows on: off at the start step, all shadows at every frame tick, so
// every drawn frame has them, whatever quality level was chosen since.
#include "engine/core/object.h"
#include "engine/render/light.h"

class Sombras : public av::Component {
    AV_COMPONENT(Sombras)
public:
    av::Ref<av::Light> sol; // the scene's sun; nothing reads it

    void start() override;
    void update() override;
};
