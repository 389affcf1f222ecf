#include "settings/configuracao.h"
#include "engine/audio/audio_listener.h"
#include "engine/platform/preference_store.h"
#include "engine/render/quality_settings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace av;

namespace {

// A stored value that no button could have written (out of range, NaN) must not
// leave the game at a level or a volume that does not exist.
TEST(Configuracao, StoredSettingsAreAppliedWithinTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float nivel, volume;
        int nivel_aplicado;
        float volume_aplicado;
    };
    for (const Case& c : {Case{0.0f, 0.4f, 0, 0.4f}, Case{0.6f, 1.0f, 1, 1.0f}, Case{7.0f, 3.0f, 2, 1.0f},
                          Case{-3.0f, -1.0f, 0, 0.0f}, Case{nan, nan, 1, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.nivel << " " << c.volume);
        QualitySettings::set_level(1);
        AudioListener::set_volume(0.5f);
        PreferenceStore store;
        store.set_float(configuracao::chave_qualidade, c.nivel);
        store.set_float(configuracao::chave_volume, c.volume);
        configuracao::carregar(store);
        EXPECT_EQ(QualitySettings::level(), c.nivel_aplicado);
        EXPECT_EQ(AudioListener::volume(), c.volume_aplicado);
    }
    PreferenceStore empty;
    configuracao::carregar(empty);
    EXPECT_EQ(QualitySettings::level(), 1) << "no key, no change";
    QualitySettings::reset();
    AudioListener::set_volume(1.0f);
}

}
