/*
 * Counts frames and sums their unscaled time, then rewrites the label and restarts both counts
 * once half a second has gathered.
 */
#include "settings/desempenho.h"
#include "engine/core/world.h"
#include "engine/platform/number_format.h"
#include "engine/scene/registry.h"

#include <cmath>

void Desempenho::update()
{
    av::GameObject& rotulo = Texto->game_object();
    if (av::keyboard().key_down("f3"))
        rotulo.set_active(!rotulo.active_self());
    // Real time, so that a paused game still shows what drawing costs.
    m_segundos += av::time().unscaled_delta;
    ++m_quadros;
    if (m_segundos < 0.5)
        return;
    // The count is at least 1 here; 30 frames in 0.5 s give 0.01667 s, shown as 60 fps and 16.7
    // ms.
    const double quadro = m_segundos / m_quadros;
    Texto->text = av::format::integer(std::lround(1.0 / quadro)) + " fps  " +
                  av::format::fixed1(static_cast<float>(quadro * 1000.0)) + " ms";
    m_segundos = 0.0;
    m_quadros = 0;
}

AV_REGISTER(Desempenho, av::field("Texto", &Desempenho::Texto))
