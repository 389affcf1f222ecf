#pragma once
// The key list on the screens that have no pause (the menu, the car dealer, the paint
// shop): F1 shows it and hides it again, as does its button. Where a pause runs (the
// driving HUD), F1 is the pause's: it stops the game and shows the same list there.
#include "engine/core/object.h"

class ListaDeTeclas : public av::Component {
    AV_COMPONENT(ListaDeTeclas)
public:
    av::Ref<av::GameObject> Painel; // the list, over the screen

    void update() override;
    void Fechar();
};
