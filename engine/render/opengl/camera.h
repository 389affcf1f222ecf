#pragma once
// The camera the world is drawn from, and the sky behind it.
#include "engine/core/object.h"
#include "engine/render/scene_membership.h"

namespace av {

class World;

class Camera : public Component {
    AV_COMPONENT(Camera)
public:
    void on_enable() override { scene_membership::changed(); }
    void on_disable() override { scene_membership::changed(); }
    float field_of_view = 60.0f; // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000.0f;    // the quality level's draw distance may bring it nearer
    Vec4 background{0.45f, 0.66f, 0.9f, 1.0f}; // the sky's colour overhead
    int depth = 0;               // among several active cameras the deepest draws

    // World to camera: the camera looks along its +z with its +y up.
    Mat4 view() const;
    Mat4 projection(float aspect, float far) const;

    // The active, enabled camera with the greatest depth (the first in scene order
    // among equals), or null.
    static Camera* main(World& world);
};

}
