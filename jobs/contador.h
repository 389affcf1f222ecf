#pragma once
// A one-shot checkpoint: the first collider to enter its trigger volume shows the
// image for a while, plays the sound once and switches the checkpoint's colliders
// off; once the image is hidden again the object goes when the sound has played out.
#include "engine/audio/audio_source.h"
#include "engine/core/routine.h"
#include "engine/physics/collider.h"
#include "engine/ui/widgets.h"

#include <memory>

class CONTADOR : public av::Component {
    AV_COMPONENT(CONTADOR)
public:
    av::Array<av::Ref<av::Collider>> Colisores; // the start step collects them
    av::Ref<av::AudioSource> emissorSom;        // the start step finds it
    float TempoDaImagem = 1.0f;
    std::shared_ptr<av::AudioClip> AudioImagem;
    av::Ref<av::Image> _Imagem;

    void start() override;
    void on_trigger_enter(av::Collider& other) override;

    av::Routine EsperarTempo(float tempo);
};
