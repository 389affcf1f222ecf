#include "settings/graficos.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/registry.h"

void Graficos::Low() { av::QualitySettings::set_level(0, true); }
void Graficos::Medium() { av::QualitySettings::set_level(1, true); }
void Graficos::High() { av::QualitySettings::set_level(2, true); }

AV_REGISTER(Graficos, av::operation("Low", &Graficos::Low), av::operation("Medium", &Graficos::Medium),
            av::operation("High", &Graficos::High))
