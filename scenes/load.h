#pragma once
// A loading screen: changes to the next scene and shows how far it has come, as a
// percentage in a label and as a bar filled from the left. Either the platform's
// asynchronous load reports the progress, or a fixed time passes and the scene then
// loads at once.
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

class LOAD : public av::Component {
    AV_COMPONENT(LOAD)
public:
    enum class TipoCarreg : std::int32_t {
        Carregamento = 0, // asynchronous load; the percentage follows its progress
        TempoFixo = 1,    // fixed time; the percentage follows the game time
    };

    std::string cenaACarregar;
    float TempoFixoSeg = 5.0f;
    TipoCarreg TipoDeCarregamento = TipoCarreg::Carregamento;
    av::Ref<av::Image> barraDeCarregamento;
    av::Ref<av::Text> TextoProgresso;
    int progresso = 0;
    std::string textoOriginal;

    void start() override;
    void update() override;

private:
    av::Routine CenaDeCarregamento(std::string cena);
    av::Routine TempoFixo(std::string cena);
};

constexpr std::array<std::pair<LOAD::TipoCarreg, const char*>, 2> enum_names(LOAD::TipoCarreg)
{
    return {{{LOAD::TipoCarreg::Carregamento, "Carregamento"}, {LOAD::TipoCarreg::TempoFixo, "TempoFixo"}}};
}
