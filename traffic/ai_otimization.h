#pragma once
// An activation zone: a trigger volume over a district whose traffic objects (its
// spawn points, say) are active only while the player is inside. There is no
// count: every exit of a "Player" collider switches them off.
#include "engine/core/object.h"

class AIOtimization : public av::Component {
    AV_COMPONENT(AIOtimization)
public:
    av::Array<av::Ref<av::GameObject>> objects;

    void on_trigger_enter(av::Collider& other) override;
    void on_trigger_exit(av::Collider& other) override;

private:
    void switch_all(bool active);
};
