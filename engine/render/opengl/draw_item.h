#pragma once
// What the scene renderer draws of one MeshRenderer in a frame, and the view it culls
// against.
#include "engine/render/opengl/mesh.h"
#include "engine/render/texture.h"

#include <array>
#include <memory>

namespace av {

class MeshRenderer;

// Per instance, as the shaders read it.
struct Instance {
    float model[16];
    float normal[9]; // the model matrix's inverse transpose, for normals under any scale
    float color[4];
    float pad[3];
};

struct DrawItem {
    const Mesh* full;   // the renderer's mesh
    const Mesh* mesh;   // what this frame draws: the mesh, or its plainer version when small on screen
    std::shared_ptr<const Mesh> owner; // a mesh made in code, kept alive while drawn
    const Texture* texture;
    std::shared_ptr<Texture> texture_owner;
    bool transparent;
    bool caster;  // casts shadows, given a sun that casts them
    bool receives; // shadows, given a sun that casts them
    bool visible; // in the camera's view this frame
    bool casts;   // into the sun's view this frame
    bool shaded;  // within the shadows' reach and receiving them this frame
    bool fogged;  // reaching farther than the fog's start this frame
    Vec3 centre;
    float radius;
    float detail_radius; // of the mesh across its detail axes: what chooses its plainer version
    float depth; // along the camera's view
    // A thin level slab (the ground, a pavement, a painted line): whatever stands on
    // it hides it, and of two such the higher hides the lower, seen from above.
    bool floor;
    float top; // a floor's upper face, in world height
    Instance instance;
};

// The renderer and the mesh filter on one object.
struct Drawable {
    const MeshRenderer* renderer;
    const MeshFilter* filter;
};

struct CullPlane {
    Vec3 n;
    float d;
};
using Frustum = std::array<CullPlane, 6>;

inline bool sphere_visible(const Frustum& planes, const Vec3& c, float r)
{
    for (const CullPlane& p : planes)
        if (glm::dot(p.n, c) + p.d < -r)
            return false;
    return true;
}

// What a frame culls by: the camera's view and draw distance, the sun's view, and
// how large things look.
struct CullView {
    Frustum frustum{};
    Frustum light_box{};
    bool shadows = false;
    float shadow_distance = 0.0f;
    float fog_start = 0.0f;
    Vec3 eye{0.0f}, forward{0.0f, 0.0f, 1.0f};
    float near = 0.3f, far = 1000.0f;
    float pixels_per_unit = 1.0f; // on screen, at a distance of 1 along the view

    // Whether the item is seen or casts into the sun's view; if so its depth and the
    // mesh it draws at that size are filled in.
    bool place(DrawItem& item) const;
};

// What the renderer draws of `d` as its object stands now, before culling.
DrawItem describe(const Drawable& d);

}
