#pragma once
// Shows an object while something is inside this object's trigger volume. Any
// collider counts, whatever its tag; the first one to leave hides the object even
// if another is still inside.
#include "engine/core/object.h"

class Trigger : public av::Component {
    AV_COMPONENT(Trigger)
public:
    av::Ref<av::GameObject> Objeto;

    void on_trigger_enter(av::Collider& other) override;
    void on_trigger_exit(av::Collider& other) override;
};
