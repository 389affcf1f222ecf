#pragma once
// One line on screen while the preference store cannot write to its file (a folder
// without write permission, a full disk): the player learns that money and cars
// will not be there next time, not only the log.
#include "engine/core/object.h"

class AvisoSemGravar : public av::Component {
    AV_COMPONENT(AvisoSemGravar)
public:
    av::Ref<av::GameObject> Aviso;

    void update() override;
};
