#pragma once
// Meshes as the renderer draws them: triangles with normals, texture coordinates and
// vertex colours, kept on the CPU and uploaded once. The built-in shapes are unit
// sized and centred, so an object's scale gives their size in metres; MeshFilter
// picks the shape an object's MeshRenderer draws.
#include "engine/core/object.h"
#include "engine/render/scene_membership.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace av {

struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec2 uv{0.0f};
    Vec4 color{1.0f}; // multiplies the material's colour: a wheel's dark tyre and bright rim
};

class Mesh {
public:
    static const char* type_name() { return "Mesh"; }

    enum class Shape {
        Box,      // 1 x 1 x 1
        Cylinder, // diameter 1 about the y axis, 1 high
        Plane,    // 1 x 1 on the ground (x, z), facing up
        Quad,     // 1 x 1 upright (x, y), facing -z
        Sphere,   // diameter 1
        Wheel,    // diameter 1 about the x axis, 1 wide: a dark tyre round a light rim
        CarBody,  // 1 x 1 x 1: hood, cabin with dark windows, trunk; front towards +z
    };

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices; // triangles, front faces clockwise seen from outside
    Vec3 bounds_min{0.0f};
    Vec3 bounds_max{0.0f};
    // A plainer version drawn instead where the mesh is small on screen: where its
    // bounding sphere is less than `distant_below` pixels in radius. It may have a
    // plainer one of its own.
    std::shared_ptr<const Mesh> distant;
    float distant_below = 0.0f;
    // The axes across which its detail lies, whose size on screen chooses the plainer
    // version: a cylinder's facets are round its axis, so a tall thin post is as plain
    // as its width allows, whatever its height.
    Vec3 detail_axes{1.0f};
    // Every triangle's corners share one normal and one colour (faces, not a smooth
    // surface): each face is wholly turned to the sun or away from it, and lit alike
    // all over.
    bool flat = false;

    static const Mesh& builtin(Shape shape);

    // Appends a triangle facing `facing` (the winding follows from it).
    void add_triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Vec3& facing);
    void add_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, const Vec3& facing);
    // Shares the vertices that triangles repeat exactly, measures the bounds and
    // finds whether the mesh is flat.
    void finish();
};

constexpr std::array<std::pair<Mesh::Shape, const char*>, 7> enum_names(Mesh::Shape)
{
    return {{{Mesh::Shape::Box, "Box"},
             {Mesh::Shape::Cylinder, "Cylinder"},
             {Mesh::Shape::Plane, "Plane"},
             {Mesh::Shape::Quad, "Quad"},
             {Mesh::Shape::Sphere, "Sphere"},
             {Mesh::Shape::Wheel, "Wheel"},
             {Mesh::Shape::CarBody, "CarBody"}}};
}

// The mesh that the object's MeshRenderer draws: a built-in shape, or one made in code.
class MeshFilter : public Component {
    AV_COMPONENT(MeshFilter)
public:
    void on_enable() override { scene_membership::changed(*this, true); }
    void on_disable() override { scene_membership::changed(*this, false); }
    Mesh::Shape mesh = Mesh::Shape::Box;
    std::shared_ptr<const Mesh> custom; // drawn instead of the shape when set

    const Mesh& mesh_data() const { return custom ? *custom : Mesh::builtin(mesh); }
};

}
