/*
 * Prepares a renderer for drawing in two stages: describe() gathers what depends on the object,
 * and CullView::place() adds what depends on the view. place() reads the bounds and flags that
 * describe() wrote, so describe() comes first. When place() returns false, the item's depth, mesh
 * and shading flags keep their earlier values.
 */
#include "engine/render/opengl/draw_item.h"
#include "engine/render/mesh_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace av {

namespace {

float max_axis_scale(const Mat4& m)
{
    // The largest scale is needed for a sphere to enclose an unevenly stretched mesh: scales of 1,
    // 2 and 1 double the radius.
    return std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

}

DrawItem describe(const Drawable& d)
{
    const MeshRenderer& r = *d.renderer;
    const MeshFilter& f = *d.filter;
    const Mesh& mesh = f.mesh_data();
    const Material* material = r.materials.empty() ? nullptr : r.materials.front().in_use();
    const Vec4 color = material ? material->color : Vec4(1.0f);
    const Mat4 model = r.transform().local_to_world();
    DrawItem item{};
    item.full = &mesh;
    item.mesh = &mesh;
    item.owner = f.custom;
    if (material && material->main_texture) {
        item.texture = material->main_texture.get();
        item.texture_owner = material->main_texture;
    }
    item.transparent = color.a < 0.999f;
    item.caster = r.cast_shadows && !item.transparent;
    std::memcpy(item.instance.model, &model[0][0], sizeof item.instance.model);
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    std::memcpy(item.instance.normal, &normal[0][0], sizeof item.instance.normal);
    std::memcpy(item.instance.color, &color[0], sizeof item.instance.color);
    item.receives = r.receive_shadows;
    const Vec3 local_centre = (mesh.bounds_min + mesh.bounds_max) * 0.5f;
    item.centre = Vec3(model * Vec4(local_centre, 1.0f));
    item.radius = glm::length(mesh.bounds_max - mesh.bounds_min) * 0.5f * max_axis_scale(model);
    const Vec3 scales(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2])));
    const Vec3 across = mesh.detail_axes * scales;
    item.detail_radius = glm::length((mesh.bounds_max - mesh.bounds_min) * mesh.detail_axes) * 0.5f *
                         std::max({across.x, across.y, across.z});
    const Vec3 half_size = (mesh.bounds_max - mesh.bounds_min) * 0.5f;
    // Half the height of the turned box in the world: each local half size counts by how far its
    // axis points along world y.
    const float half_height = std::abs(model[0][1]) * half_size.x + std::abs(model[1][1]) * half_size.y +
                              std::abs(model[2][1]) * half_size.z;
    // A level slab of 10 by 0.1 by 10 has a radius of about 7.07, so the limit is 0.14 and its
    // half height of 0.05 makes it a floor.
    item.floor = half_height < item.radius * 0.02f;
    item.top = item.centre.y + half_height;
    return item;
}

bool CullView::place(DrawItem& item) const
{
    const Vec3 to = item.centre - eye;
    const float reach = far + item.radius;
    item.visible = glm::dot(to, to) <= reach * reach && sphere_visible(frustum, item.centre, item.radius);
    item.casts = shadows && item.caster && sphere_visible(light_box, item.centre, item.radius);
    // An item outside the camera's view is kept if it casts, since its shadow may still fall into
    // the picture.
    if (!item.visible && !item.casts)
        return false;
    // For a caster beside or behind the camera this can be zero or negative, which is why the size
    // in pixels divides by at least near.
    item.depth = glm::dot(to, forward);
    const float distance = glm::length(to);
    item.shaded = shadows && item.receives && distance < shadow_distance + item.radius;
    item.fogged = distance + item.radius > fog_start;
    // A mesh a few pixels across draws its plainer version, in every pass.
    const float pixels = item.detail_radius * pixels_per_unit / std::max(item.depth, near);
    // Starts again from the full mesh, as an earlier placement may have left a plainer one. At 5
    // pixels, a mesh with distant_below 8 gives way to its distant version, and if that one's
    // limit is 3 the walk stops there.
    item.mesh = item.full;
    while (item.mesh->distant && pixels < item.mesh->distant_below)
        item.mesh = item.mesh->distant.get();
    return true;
}

}
