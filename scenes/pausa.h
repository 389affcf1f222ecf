#pragma once
// The pause while driving. Escape (or the HUD's pause button) opens the panel and
// stops the game's clock, so that the traffic, the physics, the countdowns and the
// timed routines all stand still; Escape or "Continuar" starts it again. The panel
// has three pages: the main one, the controls (F1 opens them too; on the screens
// without a pause F1 is ListaDeTeclas's) and, when the player asks for the menu
// while a job runs, a question whether to leave the job.
#include "engine/core/object.h"

#include <string>

class Pausa : public av::Component {
    AV_COMPONENT(Pausa)
public:
    av::Ref<av::GameObject> Painel;      // the whole panel, over the HUD
    av::Ref<av::GameObject> Principal;   // continue, controls, quality, volume, menu, quit
    av::Ref<av::GameObject> Controles;   // the keys and the gamepad's buttons
    av::Ref<av::GameObject> Confirmacao; // leave the running job for the menu?
    // A job runs while any of these is active (the instructions of its destinations).
    av::Array<av::Ref<av::GameObject>> EmAndamento;
    std::string CenaMenu = "menu";

    void update() override;
    void on_disable() override;

    void Pausar();
    void Continuar();
    void MostrarControles();
    void Voltar();        // back to the main page
    void MenuPrincipal(); // the menu at once, or the question first while a job runs
    void ConfirmarMenu(); // the menu, leaving whatever runs

    bool pausado() const { return m_pausado; }

private:
    void mostrar(const av::Ref<av::GameObject>& pagina);
    bool m_pausado = false;
    bool m_pausado_pela_ajuda = false; // F1 paused the game, so F1 again resumes it
};
