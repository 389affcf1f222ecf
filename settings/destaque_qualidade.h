#pragma once
// Lights the button of the quality level in force, whoever chose it: `Botoes` are
// the images of the buttons of levels 0, 1 and 2.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class DestaqueQualidade : public av::Component {
    AV_COMPONENT(DestaqueQualidade)
public:
    av::Array<av::Ref<av::Image>> Botoes;
    av::Vec4 Cor{0.16f, 0.19f, 0.26f, 0.9f};
    av::Vec4 CorAtiva{0.15f, 0.45f, 0.85f, 0.95f};

    void update() override;
};
