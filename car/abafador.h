#pragma once
// The exhaust muffler: the button switches the exhaust sound between a muffled
// volume (from the first frame) and full volume.
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class Abafador : public av::Component {
    AV_COMPONENT(Abafador)
public:
    av::Ref<av::AudioSource> Audio;
    av::Ref<av::Button> Botao;
    bool io = false;        // false: Volume1, true: Volume2
    float Volume1 = 0.1f;
    float Volume2 = 1.0f;

    void start() override;
    void update() override;

private:
    void Abafa();
};
