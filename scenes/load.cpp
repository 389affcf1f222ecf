/*
 * At start one of two routines is chosen to change the scene, while update() draws `progresso`
 * into the label and the bar. In the asynchronous mode the routine writes `progresso`; in the
 * fixed-time mode update() works it out from the clock and the routine only waits, then loads.
 */
#include "scenes/load.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"

#include <cmath>

namespace {

// A share from 0 to 1 as a whole percentage, truncated toward zero: 0.999 is 99.
// NaN (0 seconds out of 0) counts as nothing done.
int percent(float share)
{
    // Tested first because converting NaN to int is undefined.
    if (std::isnan(share))
        return 0;
    return static_cast<int>(av::clamp01(share) * 100.0f);
}

}

void LOAD::start()
{
    if (TipoDeCarregamento == TipoCarreg::TempoFixo)
        start_routine("TempoFixo", TempoFixo(cenaACarregar));
    else if (TipoDeCarregamento == TipoCarreg::Carregamento)
        start_routine("CenaDeCarregamento", CenaDeCarregamento(cenaACarregar));
    // Kept before update() adds the number, so each frame rebuilds the label from the bare text
    // instead of appending to the last result.
    if (TextoProgresso)
        textoOriginal = TextoProgresso->text;
    // update() drives the bar by fill amount alone, so the image is made a horizontal filled one
    // whatever the scene had set.
    if (barraDeCarregamento) {
        barraDeCarregamento->type = av::Image::Type::Filled;
        barraDeCarregamento->fill_method = av::Image::FillMethod::Horizontal;
        barraDeCarregamento->fill_origin = 0;
    }
}

// The name is taken by value because the routine outlives the call that starts it; a reference
// could dangle after the first suspension.
av::Routine LOAD::CenaDeCarregamento(std::string cena)
{
    std::shared_ptr<av::SceneLoad> load = av::SceneManager::current().load_async(cena);
    while (!load->done()) {
        progresso = static_cast<int>(load->progress() * 100.0f);
        // Hands the frame back between samples; without it the loop would hold up the game until
        // the load ended.
        co_await av::next_frame();
    }
}

av::Routine LOAD::TempoFixo(std::string cena)
{
    co_await av::wait_seconds(TempoFixoSeg);
    av::SceneManager::current().load(cena);
}

void LOAD::update()
{
    if (TipoDeCarregamento == TipoCarreg::TempoFixo) {
        const float t = static_cast<float>(av::time().since_start);
        // With the default 5 seconds, t = 2 gives a share of 0.4 and so 40; from 5 on it stays at
        // 100.
        progresso = percent(t / TempoFixoSeg);
    }
    if (TextoProgresso)
        TextoProgresso->text = textoOriginal + " " + std::to_string(progresso) + "%";
    if (barraDeCarregamento)
        barraDeCarregamento->set_fill_amount(static_cast<float>(progresso) / 100.0f);
}

AV_REGISTER(LOAD, av::field("cenaACarregar", &LOAD::cenaACarregar), av::field("TempoFixoSeg", &LOAD::TempoFixoSeg),
            av::field("TipoDeCarregamento", &LOAD::TipoDeCarregamento),
            av::field("barraDeCarregamento", &LOAD::barraDeCarregamento),
            av::field("TextoProgresso", &LOAD::TextoProgresso), av::field("progresso", &LOAD::progresso),
            av::field("textoOriginal", &LOAD::textoOriginal))
