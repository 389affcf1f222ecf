#pragma once
// F3 shows and hides the frame rate and the frame time, averaged over half a
// second of real time, in the text label `Texto`.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class Desempenho : public av::Component {
    AV_COMPONENT(Desempenho)
public:
    av::Ref<av::Text> Texto;

    void update() override;

private:
    double m_segundos = 0.0; // real time of the frames counted so far
    int m_quadros = 0;
};
