/*
 * Routes the three button operations through one helper that sets the level and then stores it.
 */
#include "settings/graficos.h"
#include "settings/configuracao.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/registry.h"

// The level chosen is also the next run's.
static void escolher(int nivel)
{
    av::QualitySettings::set_level(nivel, true);
    // Must follow set_level: it takes no argument and stores the level it finds in force.
    configuracao::lembrar_qualidade();
}

void Graficos::Low() { escolher(0); }
void Graficos::Medium() { escolher(1); }
void Graficos::High() { escolher(2); }

AV_REGISTER(Graficos, av::operation("Low", &Graficos::Low), av::operation("Medium", &Graficos::Medium),
            av::operation("High", &Graficos::High))
