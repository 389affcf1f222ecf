#pragma once
// The HUD's job hint and accept buttons follow the job's state: while a job runs,
// the hint says where it goes and the buttons that would start another job are
// greyed with a label that says why; when it ends, both are as the scene made them.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "jobs/trabalho.h"

#include <string>
#include <vector>

class DicaDoTrabalho : public av::Component {
    AV_COMPONENT(DicaDoTrabalho)
public:
    av::Ref<Trabalho> Trabalhos;
    av::Ref<av::Text> Dica;
    std::string DicaEmAndamento;
    av::Array<av::Ref<av::Button>> Aceitar;
    std::string AceitarEmAndamento;

    void start() override;
    void update() override;

private:
    std::string m_dica;                // the hint as the scene wrote it
    std::vector<std::string> m_rotulos; // the accept buttons' labels, likewise
};

// Whether one of the jobs runs: its destination's instructions are on.
bool trabalho_em_andamento(const Trabalho& t);
