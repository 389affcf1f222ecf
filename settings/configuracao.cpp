/*
 * Carries two settings between the engine and the preference store. The start hook reads them in,
 * and the two savers write back whatever value the engine then holds, so a caller must change the
 * setting before calling its saver.
 */
#include "settings/configuracao.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/startup.h"
#include "engine/core/world.h"
#include "engine/platform/preference_store.h"
#include "engine/render/quality_settings.h"

#include <cmath>

namespace configuracao {

void carregar(const av::PreferenceStore& store)
{
    if (store.has_key(chave_qualidade)) {
        const float nivel = store.get_float(chave_qualidade);
        // std::lround has no defined result for NaN or infinity, so those are dropped here; a
        // stored 1.6 becomes level 2.
        if (std::isfinite(nivel))
            av::QualitySettings::set_level(static_cast<int>(std::lround(nivel)), true);
    }
    if (store.has_key(chave_volume)) {
        const float volume = store.get_float(chave_volume);
        if (std::isfinite(volume))
            av::AudioListener::set_volume(volume);
    }
}

void lembrar_qualidade()
{
    if (av::World::exists() && av::world().has_preferences())
        av::preferences().set_float(chave_qualidade, static_cast<float>(av::QualitySettings::level()));
}

void lembrar_volume()
{
    if (av::World::exists() && av::world().has_preferences())
        av::preferences().set_float(chave_volume, av::AudioListener::volume());
}

}

AV_ON_GAME_START([](av::World& world) { configuracao::carregar(world.preferences()); })
