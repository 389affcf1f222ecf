/*
 * Ties the slider to the listener's volume.
 */
#include "settings/volume.h"
#include "engine/audio/audio_listener.h"
#include "engine/scene/registry.h"
#include "settings/configuracao.h"

void Volume::start()
{
    // Set before the callback is added, so showing the current volume cannot trigger a store.
    Controle->set_value(av::AudioListener::volume());
    Controle->add_listener(*this, "Volume", [](float volume) {
        av::AudioListener::set_volume(volume);
        configuracao::lembrar_volume();
    });
}

AV_REGISTER(Volume, av::field("Controle", &Volume::Controle))
