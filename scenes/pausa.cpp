/*
 * `m_pausado` records whether this component has stopped the clock, the active page tells where
 * the player is, and `m_pausado_pela_ajuda` decides how F1 leaves the controls. Keys and bound
 * operations go through the same methods, so clock, panel and flags change together.
 */
#include "scenes/pausa.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>

void Pausa::update()
{
    const av::Keyboard& keys = av::keyboard();
    if (keys.key_down("f1")) {
        if (!m_pausado) {
            Pausar();
            // Set after Pausar(), which clears this flag.
            m_pausado_pela_ajuda = true;
            MostrarControles();
        } else if (!Controles->active_self()) {
            MostrarControles();
        } else if (m_pausado_pela_ajuda) {
            Continuar();
        } else {
            // The controls were opened from an ordinary pause, so F1 returns to the main page and
            // the game stays stopped.
            Voltar();
        }
    } else if (keys.key_down("escape")) {
        if (!m_pausado)
            Pausar();
        else if (Principal->active_self())
            Continuar();
        else
            Voltar();
    }
}

// Leaving the scene (or the HUD going off) must not leave the game's clock stopped.
void Pausa::on_disable()
{
    // Only a pause made here is undone; otherwise a time scale set elsewhere would be overwritten.
    if (m_pausado)
        av::world().time().scale = 1.0f;
    m_pausado = false;
}

void Pausa::Pausar()
{
    m_pausado = true;
    m_pausado_pela_ajuda = false;
    av::world().time().scale = 0.0f;
    Painel->set_active(true);
    mostrar(Principal);
}

void Pausa::Continuar()
{
    m_pausado = false;
    av::world().time().scale = 1.0f;
    Painel->set_active(false);
}

void Pausa::MostrarControles() { mostrar(Controles); }

void Pausa::Voltar()
{
    // From here on the pause is an ordinary one: F1, Escape, F1, F1 ends on the main page, not
    // back in the game.
    m_pausado_pela_ajuda = false;
    mostrar(Principal);
}

void Pausa::MenuPrincipal()
{
    // Empty references are skipped, and an empty list means no job, so the menu loads without a
    // question.
    const bool trabalhando = std::any_of(EmAndamento.begin(), EmAndamento.end(),
                                         [](const av::Ref<av::GameObject>& o) { return o && o->active_self(); });
    if (trabalhando)
        mostrar(Confirmacao);
    else
        ConfirmarMenu();
}

void Pausa::ConfirmarMenu()
{
    // Restarts the clock and closes the panel before the scene change is requested.
    Continuar();
    av::SceneManager::current().load(CenaMenu);
}

void Pausa::mostrar(const av::Ref<av::GameObject>& pagina)
{
    // Pages are compared by the object they refer to, so showing one hides the other two in the
    // same pass.
    for (const av::Ref<av::GameObject>* p : {&Principal, &Controles, &Confirmacao})
        (*p)->set_active(p->get() == pagina.get());
}

AV_REGISTER(Pausa, av::field("Painel", &Pausa::Painel), av::field("Principal", &Pausa::Principal),
            av::field("Controles", &Pausa::Controles), av::field("Confirmacao", &Pausa::Confirmacao),
            av::field("EmAndamento", &Pausa::EmAndamento), av::field("CenaMenu", &Pausa::CenaMenu),
            av::operation("Pausar", &Pausa::Pausar), av::operation("Continuar", &Pausa::Continuar),
            av::operation("MostrarControles", &Pausa::MostrarControles), av::operation("Voltar", &Pausa::Voltar),
            av::operation("MenuPrincipal", &Pausa::MenuPrincipal),
            av::operation("ConfirmarMenu", &Pausa::ConfirmarMenu))
