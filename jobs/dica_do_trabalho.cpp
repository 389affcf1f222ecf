/*
 * Keeps the hint and the accept buttons in step with the jobs by polling. The start step saves the
 * scene's texts, and each update then picks between those and the running-job texts from the
 * active flags of the destination points. No job has to announce its start or end.
 */
#include "jobs/dica_do_trabalho.h"
#include "engine/scene/registry.h"

namespace {
av::Text& rotulo(const av::Ref<av::Button>& botao)
{
    av::Text* t = botao->game_object().get_component_in_children<av::Text>(true);
    if (!t)
        av::fail("the button has no label");
    return *t;
}
}

bool trabalho_em_andamento(const Trabalho& t)
{
    // A missing reference is skipped. Only the object's own flag is read, so a point under an
    // inactive parent still counts as running.
    for (const av::Ref<av::GameObject>* p : {&t.PointCorreios, &t.PointEntregador, &t.PointCarretinha1,
                                             &t.PointCarretinha2, &t.PointCarretinha3, &t.PointCarretinha4})
        if (*p && (*p)->active_self())
            return true;
    return false;
}

// The texts must be saved before the first update, which writes over the same labels.
void DicaDoTrabalho::start()
{
    m_dica = Dica->text;
    m_rotulos.clear();
    for (std::size_t k = 0; k < Aceitar.size(); ++k)
        m_rotulos.push_back(rotulo(Aceitar[k]).text);
}

void DicaDoTrabalho::update()
{
    const bool andamento = trabalho_em_andamento(*Trabalhos);
    Dica->text = andamento ? DicaEmAndamento : m_dica;
    // The second bound keeps the index inside the saved labels should `Aceitar` have grown since
    // the start step.
    for (std::size_t k = 0; k < Aceitar.size() && k < m_rotulos.size(); ++k) {
        Aceitar[k]->interactable = !andamento;
        rotulo(Aceitar[k]).text = andamento ? AceitarEmAndamento : m_rotulos[k];
    }
}

AV_REGISTER(DicaDoTrabalho, av::field("Trabalhos", &DicaDoTrabalho::Trabalhos), av::field("Dica", &DicaDoTrabalho::Dica),
            av::field("DicaEmAndamento", &DicaDoTrabalho::DicaEmAndamento),
            av::field("Aceitar", &DicaDoTrabalho::Aceitar),
            av::field("AceitarEmAndamento", &DicaDoTrabalho::AceitarEmAndamento))
