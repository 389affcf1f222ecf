/*
 * Derives the view and projection matrices from the transform and the lens fields, and picks the
 * camera that a world is drawn from. Both matrices are left-handed and depth maps to OpenGL's -1
 * to 1, so they belong together.
 */
#include "engine/render/opengl/camera.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

#include <glm/gtc/matrix_transform.hpp>

namespace av {

Mat4 Camera::view() const
{
    const Transform& t = transform();
    return glm::lookAtLH(t.position(), t.position() + t.forward(), t.up());
}

Mat4 Camera::projection(float aspect, float far) const
{
    // These limits keep the projection finite: a near clip of 0.3 with a far of 0.1 gives a far
    // plane at 0.6.
    const float near = std::max(near_clip, 0.01f);
    return glm::perspectiveLH_NO(glm::radians(clamp(field_of_view, 1.0f, 179.0f)), std::max(aspect, 1e-3f), near,
                                 std::max(far, near * 2.0f));
}

Camera* Camera::main(World& world)
{
    Camera* best = nullptr;
    world.for_each_object([&](GameObject& o) {
        if (!o.active_in_hierarchy())
            return;
        for (auto& c : o.components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled() && (!best || cam->depth > best->depth))
                best = cam;
    });
    return best;
}

}

using namespace av;
AV_REGISTER(Camera, field("field_of_view", &Camera::field_of_view), field("near_clip", &Camera::near_clip),
            field("far_clip", &Camera::far_clip), field("background", &Camera::background), field("depth", &Camera::depth))
