#include "settings/sombras.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/registry.h"

void Sombras::start() { av::QualitySettings::set_shadows(av::ShadowSetting::Disable); }

// Written every frame, also when unchanged: a quality change in between may have
// turned the shadows down.
void Sombras::update() { av::QualitySettings::set_shadows(av::ShadowSetting::All); }

AV_REGISTER(Sombras, av::field("sol", &Sombras::sol))
