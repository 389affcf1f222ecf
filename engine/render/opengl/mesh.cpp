#include "engine/render/opengl/mesh.h"
#include "engine/scene/registry.h"

#include <cmath>
#include <map>
#include <numbers>

namespace av {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Vertex colours: rgb, and in alpha how much the material's colour tints it (1 for
// paint, 0 for parts that keep their own colour: glass, tyres, lamps).
constexpr Vec4 paint{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4 tyre{0.09f, 0.09f, 0.1f, 0.0f};
constexpr Vec4 rim{0.78f, 0.79f, 0.8f, 1.0f};
constexpr Vec4 hub{0.35f, 0.35f, 0.37f, 0.0f};
constexpr Vec4 glass{0.07f, 0.09f, 0.12f, 0.0f};
constexpr Vec4 trim{0.1f, 0.1f, 0.11f, 0.0f};
constexpr Vec4 headlamp{0.96f, 0.95f, 0.86f, 0.0f};
constexpr Vec4 tail_lamp{0.62f, 0.04f, 0.04f, 0.0f};

Vertex vtx(Vec3 p, Vec3 n, Vec2 uv, Vec4 c = paint) { return {p, n, uv, c}; }

// The faces of the box from lo to hi whose normals `only` allows (any, if zero).
void add_box(Mesh& m, Vec3 lo, Vec3 hi, Vec4 color, Vec3 only = Vec3(0.0f))
{
    const Vec3 c = (lo + hi) * 0.5f, h = (hi - lo) * 0.5f;
    // Each face: its normal and two axes spanning it.
    const Vec3 faces[6][3] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                              {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    for (auto& f : faces) {
        const Vec3 n = f[0], u = f[1], v = f[2];
        if (only != Vec3(0.0f) && n != only)
            continue;
        auto corner = [&](float a, float b) {
            return vtx(c + h * (n + u * a + v * b), n, {a * 0.5f + 0.5f, b * 0.5f + 0.5f}, color);
        };
        m.add_quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), n);
    }
}

// A surface of revolution: a profile of (along the axis, radius) points turned about
// the axis. Each profile segment is one band with its own colour; `smooth` gives
// the points normals pointing away from the centre (a sphere).
struct ProfilePoint {
    float along;
    float radius;
    Vec4 color = paint;
};

void lathe(Mesh& m, const std::vector<ProfilePoint>& profile, int axis, int segments, bool smooth)
{
    auto place = [axis](float along, float radius, float angle) {
        const float c = std::cos(angle) * radius, s = std::sin(angle) * radius;
        if (axis == 0)
            return Vec3(along, c, s);
        return Vec3(c, along, s);
    };
    auto axis_dir = [axis](float along, float radial, float angle) {
        const float c = std::cos(angle) * radial, s = std::sin(angle) * radial;
        if (axis == 0)
            return Vec3(along, c, s);
        return Vec3(c, along, s);
    };
    for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
        const ProfilePoint& p0 = profile[i];
        const ProfilePoint& p1 = profile[i + 1];
        // The profile runs so that (-d_radius, d_along) points out of the solid.
        const Vec2 flat = glm::normalize(Vec2(-(p1.radius - p0.radius), p1.along - p0.along));
        for (int s = 0; s < segments; ++s) {
            const float a0 = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            const float a1 = 2.0f * pi * static_cast<float>(s + 1) / static_cast<float>(segments);
            auto vertex = [&](const ProfilePoint& p, float angle, float u) {
                Vec3 n = smooth ? glm::normalize(axis_dir(p.along, p.radius, angle))
                                : glm::normalize(axis_dir(flat.x, flat.y, angle));
                return vtx(place(p.along, p.radius, angle), n, {u, p.along + 0.5f}, p0.color);
            };
            const float u0 = static_cast<float>(s) / static_cast<float>(segments);
            const float u1 = static_cast<float>(s + 1) / static_cast<float>(segments);
            const Vertex a = vertex(p0, a0, u0), b = vertex(p1, a0, u0), c = vertex(p1, a1, u1),
                         d = vertex(p0, a1, u1);
            const Vec3 facing = smooth ? (a.normal + b.normal + c.normal + d.normal) : glm::normalize(axis_dir(flat.x, flat.y, (a0 + a1) * 0.5f));
            if (p0.radius > 0.0f)
                m.add_triangle(a, b, d, facing);
            if (p1.radius > 0.0f)
                m.add_triangle(b, c, d, facing);
        }
    }
}

// A prism: a convex polygon in the (z, y) plane, extruded across x from x0 to x1.
// `edge_colors` colours the band along each edge (null: no band there), `side` the two
// polygon faces.
void prism(Mesh& m, const std::vector<Vec2>& zy, float x0, float x1, Vec4 side,
           const std::vector<const Vec4*>& edge_colors)
{
    Vec2 centre(0.0f);
    for (auto& p : zy)
        centre += p;
    centre /= static_cast<float>(zy.size());
    auto at = [](float x, Vec2 p) { return Vec3(x, p.y, p.x); };
    auto uv = [](Vec2 p) { return Vec2(p.x + 0.5f, p.y + 0.5f); };
    for (float x : {x0, x1}) {
        const Vec3 n(x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
        for (std::size_t i = 1; i + 1 < zy.size(); ++i)
            m.add_triangle(vtx(at(x, zy[0]), n, uv(zy[0]), side), vtx(at(x, zy[i]), n, uv(zy[i]), side),
                           vtx(at(x, zy[i + 1]), n, uv(zy[i + 1]), side), n);
    }
    for (std::size_t i = 0; i < zy.size(); ++i) {
        const Vec4* color = edge_colors[i];
        if (!color)
            continue;
        const Vec2 p = zy[i], q = zy[(i + 1) % zy.size()];
        Vec2 n2(-(q.y - p.y), q.x - p.x);
        n2 = glm::normalize(n2);
        if (glm::dot(n2, (p + q) * 0.5f - centre) < 0.0f)
            n2 = -n2;
        const Vec3 n(0.0f, n2.y, n2.x);
        m.add_quad(vtx(at(x0, p), n, {0, 0}, *color), vtx(at(x1, p), n, {1, 0}, *color),
                   vtx(at(x1, q), n, {1, 1}, *color), vtx(at(x0, q), n, {0, 1}, *color), n);
    }
}

Mesh make_box()
{
    Mesh m;
    add_box(m, Vec3(-0.5f), Vec3(0.5f), paint);
    return m;
}

Mesh make_plane()
{
    Mesh m;
    const Vec3 n(0, 1, 0);
    m.add_quad(vtx({-0.5f, 0, -0.5f}, n, {0, 0}), vtx({0.5f, 0, -0.5f}, n, {1, 0}), vtx({0.5f, 0, 0.5f}, n, {1, 1}),
               vtx({-0.5f, 0, 0.5f}, n, {0, 1}), n);
    return m;
}

Mesh make_quad()
{
    Mesh m;
    const Vec3 n(0, 0, -1);
    m.add_quad(vtx({-0.5f, -0.5f, 0}, n, {0, 0}), vtx({0.5f, -0.5f, 0}, n, {1, 0}), vtx({0.5f, 0.5f, 0}, n, {1, 1}),
               vtx({-0.5f, 0.5f, 0}, n, {0, 1}), n);
    return m;
}

Mesh make_cylinder(int segments)
{
    Mesh m;
    lathe(m, {{-0.5f, 0.0f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}}, 1, segments, false);
    return m;
}

Mesh make_sphere(int segments, int rings)
{
    Mesh m;
    std::vector<ProfilePoint> arc;
    for (int i = 0; i <= rings; ++i) {
        const float a = pi * static_cast<float>(i) / static_cast<float>(rings);
        arc.push_back({-0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    lathe(m, arc, 1, segments, true);
    return m;
}

Mesh make_wheel()
{
    Mesh m;
    // From the left hub outwards over the tyre to the right hub.
    lathe(m,
          {{-0.43f, 0.0f, hub},
           {-0.43f, 0.12f, rim},
           {-0.43f, 0.31f, tyre},
           {-0.5f, 0.42f, tyre},
           {-0.42f, 0.5f, tyre},
           {0.42f, 0.5f, tyre},
           {0.5f, 0.42f, tyre},
           {0.43f, 0.31f, rim},
           {0.43f, 0.12f, hub},
           {0.43f, 0.0f, hub}},
          0, 16, false);
    return m;
}

Mesh make_distant_wheel(int segments)
{
    Mesh m;
    lathe(m, {{-0.45f, 0.0f, rim}, {-0.45f, 0.32f, tyre}, {-0.5f, 0.5f, tyre}, {0.5f, 0.5f, tyre},
              {0.45f, 0.32f, rim}, {0.45f, 0.0f, rim}},
          0, segments, false);
    return m;
}

// The car body; `distant`: without the pillars and with only the outer face of each
// bumper, lamp and grille, whose other faces and the pillars are under a pixel across
// at the sizes it is drawn.
Mesh make_car_body(bool distant = false)
{
    Mesh m;
    // The lower body seen from its left side: (z, y), rear to front along the bottom.
    const std::vector<Vec2> body{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, -0.1f}, {0.43f, 0.0f},
                                 {0.14f, 0.05f}, {-0.4f, 0.06f}, {-0.5f, 0.0f}};
    prism(m, body, -0.5f, 0.5f, paint, {&trim, &paint, &paint, &paint, &paint, &paint, &paint});
    // The cabin, a little narrower: windscreen, roof, rear window; the sides are windows.
    const std::vector<Vec2> cabin{{0.14f, 0.05f}, {-0.04f, 0.5f}, {-0.3f, 0.5f}, {-0.4f, 0.06f}};
    prism(m, cabin, -0.44f, 0.44f, glass, {&glass, &paint, &glass, nullptr});
    // Bumpers, lamps and a grille, just proud of the body.
    const float e = 0.004f;
    const Vec3 front = distant ? Vec3(0, 0, 1) : Vec3(0.0f), back = -front, left = distant ? Vec3(-1, 0, 0) : Vec3(0.0f);
    add_box(m, {-0.5f - e, -0.5f, 0.46f}, {0.5f + e, -0.36f, 0.5f + e}, trim, front);
    add_box(m, {-0.5f - e, -0.5f, -0.5f - e}, {0.5f + e, -0.36f, -0.46f}, trim, back);
    add_box(m, {-0.2f, -0.3f, 0.49f}, {0.2f, -0.14f, 0.5f + e}, trim, front);
    for (float s : {-1.0f, 1.0f}) {
        add_box(m, {s > 0 ? 0.27f : -0.46f, -0.26f, 0.49f}, {s > 0 ? 0.46f : -0.27f, -0.13f, 0.5f + e}, headlamp, front);
        add_box(m, {s > 0 ? 0.3f : -0.47f, -0.2f, -0.5f - e}, {s > 0 ? 0.47f : -0.3f, -0.08f, -0.49f}, tail_lamp, back);
        const float x = s * (0.5f + e);
        add_box(m, {s > 0 ? 0.49f : x, -0.5f, -0.46f}, {s > 0 ? x : -0.49f, -0.42f, 0.46f}, trim, left * -s);
    }
    if (distant)
        return m;
    // Pillars between the windscreen and the side windows, and along the roof.
    for (float x : {-0.445f, 0.445f}) {
        const Vec3 n(x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
        auto v = [&](float z, float y) { return vtx({x, y, z}, n, {z + 0.5f, y + 0.5f}); };
        m.add_quad(v(0.14f, 0.05f), v(0.09f, 0.05f), v(-0.07f, 0.44f), v(-0.04f, 0.5f), n);
        m.add_quad(v(-0.04f, 0.5f), v(-0.07f, 0.44f), v(-0.27f, 0.44f), v(-0.3f, 0.5f), n);
        m.add_quad(v(-0.3f, 0.5f), v(-0.27f, 0.44f), v(-0.36f, 0.06f), v(-0.4f, 0.06f), n);
        m.add_quad(v(-0.16f, 0.44f), v(-0.19f, 0.44f), v(-0.19f, 0.06f), v(-0.16f, 0.06f), n);
    }
    return m;
}

}

void Mesh::add_triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Vec3& facing)
{
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(a);
    // Front faces are the ones whose corners, taken in order, turn with `facing` by
    // the right-hand rule: in this left-handed frame they appear clockwise on screen.
    const bool flip = glm::dot(glm::cross(b.position - a.position, c.position - a.position), facing) < 0.0f;
    vertices.push_back(flip ? c : b);
    vertices.push_back(flip ? b : c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

void Mesh::add_quad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d, const Vec3& facing)
{
    add_triangle(a, b, c, facing);
    add_triangle(a, c, d, facing);
}

void Mesh::finish()
{
    std::map<std::array<float, 12>, std::uint32_t> seen;
    std::vector<Vertex> shared;
    for (std::uint32_t& index : indices) {
        const Vertex& v = vertices[index];
        const std::array<float, 12> key{v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                                        v.uv.x,       v.uv.y,       v.color.r,    v.color.g,  v.color.b,  v.color.a};
        auto [it, fresh] = seen.emplace(key, static_cast<std::uint32_t>(shared.size()));
        if (fresh)
            shared.push_back(v);
        index = it->second;
    }
    vertices = std::move(shared);
    flat = true;
    for (std::size_t i = 0; flat && i + 2 < indices.size(); i += 3)
        for (std::size_t k = 1; k < 3; ++k)
            flat = flat && vertices[indices[i]].normal == vertices[indices[i + k]].normal &&
                   vertices[indices[i]].color == vertices[indices[i + k]].color;
    if (vertices.empty()) {
        bounds_min = bounds_max = Vec3(0.0f);
        return;
    }
    bounds_min = bounds_max = vertices.front().position;
    for (const Vertex& v : vertices) {
        bounds_min = glm::min(bounds_min, v.position);
        bounds_max = glm::max(bounds_max, v.position);
    }
}

const Mesh& Mesh::builtin(Shape shape)
{
    static const std::array<Mesh, 7> shapes = [] {
        std::array<Mesh, 7> all{make_box(),          make_cylinder(24), make_plane(),   make_quad(),
                                make_sphere(24, 14), make_wheel(),      make_car_body()};
        // The plainer versions' facets stay within a pixel or so of the full shape's
        // outline at the sizes they are drawn.
        auto plainer = [](Mesh& m, Mesh distant, float below) {
            distant.finish();
            m.distant = std::make_shared<const Mesh>(std::move(distant));
            m.distant_below = below;
        };
        Mesh sphere = make_sphere(14, 8);
        plainer(sphere, make_sphere(10, 6), 10.0f);
        plainer(all[static_cast<std::size_t>(Shape::Sphere)], std::move(sphere), 40.0f);
        all[static_cast<std::size_t>(Shape::Cylinder)].detail_axes = Vec3(1.0f, 0.0f, 1.0f);
        plainer(all[static_cast<std::size_t>(Shape::Cylinder)], make_cylinder(10), 8.0f);
        Mesh wheel = make_distant_wheel(8);
        plainer(wheel, make_distant_wheel(6), 6.0f);
        plainer(all[static_cast<std::size_t>(Shape::Wheel)], std::move(wheel), 10.0f);
        plainer(all[static_cast<std::size_t>(Shape::CarBody)], make_car_body(true), 14.0f);
        for (Mesh& m : all)
            m.finish();
        return all;
    }();
    const auto i = static_cast<std::size_t>(shape);
    return shapes[i < shapes.size() ? i : 0];
}

}

using namespace av;
AV_REGISTER(MeshFilter, field("mesh", &MeshFilter::mesh))
