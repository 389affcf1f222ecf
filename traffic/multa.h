#pragma once
// A fine zone below a traffic-light group. When the player enters it, it looks up
// its group; no fine is charged: what a fine would cost, and how the group's
// canPay would gate it, is not decided.
#include "engine/core/object.h"

class Multa : public av::Component {
    AV_COMPONENT(Multa)
public:
    void on_trigger_enter(av::Collider& other) override;
};
