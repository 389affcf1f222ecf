/*
 * Repaints the whole row at each update from the level then in force; a level with no matching
 * index leaves every button in Cor.
 */
#include "settings/destaque_qualidade.h"
#include "engine/render/quality_settings.h"
#include "engine/scene/registry.h"

void DestaqueQualidade::update()
{
    const int nivel = av::QualitySettings::level();
    for (int k = 0; k < static_cast<int>(Botoes.size()); ++k)
        Botoes[k]->color = k == nivel ? CorAtiva : Cor;
}

AV_REGISTER(DestaqueQualidade, av::field("Botoes", &DestaqueQualidade::Botoes), av::field("Cor", &DestaqueQualidade::Cor),
            av::field("CorAtiva", &DestaqueQualidade::CorAtiva))
