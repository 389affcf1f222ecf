#include "jobs/contador.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

void CONTADOR::start()
{
    _Imagem->set_enabled(false);
    emissorSom.reset(game_object().get_component<av::AudioSource>());
    emissorSom->clip = AudioImagem;
    // Only colliders on active objects: what the volume is made of right now.
    Colisores.clear();
    for (av::Collider* c : game_object().get_components_in_children<av::Collider>())
        Colisores.emplace_back(c);
}

// Any collider counts, whatever it belongs to.
void CONTADOR::on_trigger_enter(av::Collider&) { start_routine("EsperarTempo", EsperarTempo(TempoDaImagem)); }

av::Routine CONTADOR::EsperarTempo(float tempo)
{
    _Imagem->set_enabled(true);
    emissorSom->play_one_shot(emissorSom->clip);
    for (std::size_t i = 0; i < Colisores.size(); ++i)
        Colisores[i]->set_enabled(false);
    co_await av::wait_seconds(tempo);
    _Imagem->set_enabled(false);
    // The sound started with the image: what is left of it once the image has shown.
    // A clip shorter than the image gives a delay of 0 or less: destroyed at once.
    if (!emissorSom->clip)
        av::fail("missing AudioClip reference");
    av::world().destroy(game_object(), emissorSom->clip->length() - tempo);
}

AV_REGISTER(CONTADOR, av::field("Colisores", &CONTADOR::Colisores), av::field("emissorSom", &CONTADOR::emissorSom),
            av::field("TempoDaImagem", &CONTADOR::TempoDaImagem), av::field("AudioImagem", &CONTADOR::AudioImagem),
            av::field("_Imagem", &CONTADOR::_Imagem))
