#include "engine/render/opengl/scene_renderer.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/opengl/camera.h"
#include "engine/render/opengl/shaders.h"
#include "engine/render/scene_membership.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <optional>
#include <typeinfo>

namespace av {

void describe_vertex_attributes()
{
    auto attribute = [](GLuint index, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 3, offsetof(Vertex, normal));
    attribute(2, 2, offsetof(Vertex, uv));
    attribute(3, 4, offsetof(Vertex, color));
}

namespace {

// What a scene without a camera is seen from, and lit by without a sun.
const Vec3 default_eye{0.0f, 6.0f, -14.0f};
const Vec3 default_target{0.0f, 1.0f, 0.0f};
const Vec3 default_sun_travel = glm::normalize(Vec3(0.35f, -0.8f, 0.45f));

// Casters this far behind the visible part of the world, seen from the sun, still
// reach the shadow map (tall buildings, a car on a ramp).
constexpr float caster_margin = 150.0f;

constexpr std::size_t max_vertices_per_draw = 16384;

Frustum frustum_planes(const Mat4& m)
{
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    std::array<Vec4, 6> raw{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum planes{};
    for (std::size_t i = 0; i < 6; ++i) {
        const float len = glm::length(Vec3(raw[i]));
        planes[i] = {Vec3(raw[i]) / len, raw[i].w / len};
    }
    return planes;
}

// The lit programs in the order SceneRenderer::lit() finds them.
std::array<GlProgram, 24> lit_programs()
{
    std::array<GlProgram, 24> programs;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string faces = "#version 330 core\n#define FLAT_FACES " + std::to_string(i / 12) + "\n";
        const std::string vertex = faces + shaders::lit_vertex;
        const std::string fragment = faces + "#define SHADOW_MODE " + std::to_string(i / 4 % 3) + "\n#define TEXTURED " +
                                     std::to_string(i / 2 % 2) + "\n#define FOGGED " + std::to_string(i % 2) + "\n" +
                                     shaders::lit_fragment;
        programs[i] = GlProgram(vertex.c_str(), fragment.c_str(), "lit");
    }
    return programs;
}

}

struct SceneRenderer::FrameSetup {
    Mat4 view{1.0f}, projection{1.0f}, view_proj{1.0f};
    Vec3 eye{0.0f}, forward{0.0f, 0.0f, 1.0f};
    float near = 0.3f, far = 1000.0f, fov = 60.0f, aspect = 1.0f;
    Vec3 zenith{0.0f}, horizon{0.0f}, ground{0.0f};
    Vec3 to_sun{0.0f, 1.0f, 0.0f}, sun_color{1.0f};
    Light::Shadows shadows = Light::Shadows::None;
    // The lit programs' shadow lookups: a soft shadow of one comparison is the hard
    // shadows' program reading the map filtered.
    Light::Shadows lookups = Light::Shadows::None;
    float shadow_distance = 0.0f;
    Mat4 light_view_proj{1.0f};
    float shadow_texel_world = 0.0f;
    CullView cull;
};

SceneRenderer::SceneRenderer()
    : m_lit(lit_programs()),
      m_shadow(shaders::shadow_vertex, shaders::shadow_fragment, "shadow"),
      m_sky(shaders::sky_vertex, shaders::sky_fragment, "sky"), m_setup(std::make_unique<FrameSetup>())
{
    glGenVertexArrays(1, &m_empty_vao);
    glGenBuffers(1, &m_instance_buffer);
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ensure_shadow_map(1);
    for (GlProgram& lit : m_lit) {
        lit.use();
        lit.set("u_texture", 0);
        lit.set("u_shadow_map", 1);
    }
}

SceneRenderer::~SceneRenderer()
{
    for (auto& [mesh, g] : m_meshes) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
    }
    glDeleteTextures(1, &m_white);
    glDeleteTextures(1, &m_shadow_map);
    glDeleteFramebuffers(1, &m_shadow_fbo);
    glDeleteBuffers(1, &m_instance_buffer);
    glDeleteVertexArrays(1, &m_empty_vao);
    thaw();
}

void SceneRenderer::ensure_shadow_map(int size)
{
    if (size == m_shadow_size)
        return;
    if (!m_shadow_fbo) {
        glGenFramebuffers(1, &m_shadow_fbo);
        glGenTextures(1, &m_shadow_map);
    }
    m_shadow_size = size;
    glBindTexture(GL_TEXTURE_2D, m_shadow_map);
    // Floats: a software renderer reads and compares them as they are stored, where
    // 24-bit depths are unpacked first.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadow_map, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
}

// What a component's class is to the renderer, found once for each class: listing
// the world meets every component in it.
SceneRenderer::Kind SceneRenderer::kind_of(const Component& c)
{
    const std::type_info* type = &typeid(c);
    if (auto it = m_kinds.find(type); it != m_kinds.end())
        return it->second;
    const Kind kind = dynamic_cast<const MeshRenderer*>(&c) ? Kind::Renderer
                      : dynamic_cast<const MeshFilter*>(&c) ? Kind::Filter
                      : dynamic_cast<const Camera*>(&c)     ? Kind::Camera
                      : dynamic_cast<const Light*>(&c)      ? Kind::Light
                                                            : Kind::Other;
    return m_kinds.emplace(type, kind).first->second;
}

// One walk over the world, in scene order, for its cameras and lights and every
// enabled renderer with a mesh on an active object; needed again only when one of
// them is enabled or disabled. Renderers that moved since an earlier listing are
// drawn as moving ones; the rest are described as still.
void SceneRenderer::list(World& world)
{
    if (&world != m_listed_world)
        m_still = StillObjects{}; // another world's renderers share nothing with these
    m_listed_world = &world;
    m_cameras.clear();
    m_lights.clear();
    m_moving.clear();
    std::vector<Drawable> still;
    std::unordered_set<const Component*> moved; // of those moved before, the ones still there
    m_scenes.clear();
    world.for_each_object([&](GameObject& o) {
        if (!o.parent())
            m_scenes.insert(o.scene());
        if (!o.active_in_hierarchy())
            return;
        const MeshRenderer* r = nullptr;
        const MeshFilter* f = nullptr;
        for (auto& c : o.components()) {
            switch (kind_of(*c)) {
            case Kind::Renderer:
                if (!r)
                    r = static_cast<const MeshRenderer*>(c.get());
                break;
            case Kind::Filter:
                if (!f)
                    f = static_cast<const MeshFilter*>(c.get());
                break;
            case Kind::Camera: m_cameras.push_back(static_cast<Camera*>(c.get())); break;
            case Kind::Light: m_lights.push_back(static_cast<const Light*>(c.get())); break;
            case Kind::Other: break;
            }
        }
        if (!r || !r->enabled() || !f || !f->enabled() || f->mesh_data().indices.empty())
            return;
        if (m_moved.contains(r)) {
            moved.insert(r);
            m_moving.push_back({r, f});
        } else {
            still.push_back({r, f});
        }
    });
    m_moved = std::move(moved);
    m_still.rebuild(still);
}

namespace {

// The drawable on an active object: its first renderer and first mesh filter, both
// enabled, with a mesh that has triangles.
std::optional<Drawable> drawable_on(const GameObject& o)
{
    if (!o.active_in_hierarchy())
        return std::nullopt;
    const MeshRenderer* r = o.get_component<MeshRenderer>();
    const MeshFilter* f = o.get_component<MeshFilter>();
    if (!r || !r->enabled() || !f || !f->enabled() || f->mesh_data().indices.empty())
        return std::nullopt;
    return Drawable{r, f};
}

}

// Renderers and mesh filters that began or stopped taking part since the last look
// are taken in or let go one by one; whatever the log cannot tell (a camera or light,
// more changes than it holds, an object of a scene not seen before) lists the world
// again.
void SceneRenderer::follow_membership(World& world)
{
    const unsigned now = scene_membership::revision();
    if (&world == m_listed_world && now == m_listed_revision)
        return;
    std::vector<scene_membership::Change> changes;
    if (&world != m_listed_world || !scene_membership::changes_since(m_listed_revision, changes) || !take(changes))
        list(world);
    m_listed_revision = now;
}

bool SceneRenderer::take(const std::vector<scene_membership::Change>& changes)
{
    // What the last change of each says, and the objects of those taking part: a
    // component that stopped may be gone, so it is only compared.
    std::unordered_map<const Component*, bool> last;
    for (const scene_membership::Change& c : changes)
        last[c.component] = c.taking_part;
    std::vector<const GameObject*> objects;
    for (const auto& [component, taking_part] : last) {
        if (!taking_part)
            continue;
        const GameObject& o = component->game_object();
        if (!m_scenes.contains(o.scene()))
            return false;
        objects.push_back(&o);
    }
    auto let_go = [&](const Component* c) {
        m_still.remove(c);
        std::erase_if(m_moving, [&](const Drawable& d) { return d.renderer == c || d.filter == c; });
        m_moved.erase(c);
    };
    for (const auto& entry : last)
        let_go(entry.first);
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    for (const GameObject* o : objects) {
        const std::optional<Drawable> d = drawable_on(*o);
        if (!d)
            continue;
        let_go(d->renderer); // held already under its other component
        let_go(d->filter);
        m_still.add(*d);
    }
    return true;
}

// The deepest enabled camera (the first among equals) and the first enabled
// directional light.
void SceneRenderer::find_camera_and_sun(Camera*& camera, const Light*& sun) const
{
    for (Camera* cam : m_cameras)
        if (cam->enabled() && (!camera || cam->depth > camera->depth))
            camera = cam;
    for (const Light* l : m_lights)
        if (l->enabled() && l->type == Light::Type::Directional) {
            sun = l;
            break;
        }
}

// The renderers in view, or casting into the sun's view, as items: the still ones
// by their cells, the moving ones described anew.
void SceneRenderer::gather(const FrameSetup& s)
{
    m_items.clear();
    m_visible.clear();
    m_casters.clear();
    m_still.gather(s.cull, m_items);
    for (const Drawable& d : m_moving) {
        DrawItem item = describe(d);
        if (s.cull.place(item))
            m_items.push_back(std::move(item));
    }
    // The items stay put from here on.
    for (const DrawItem& item : m_items) {
        if (item.visible)
            m_visible.push_back(&item);
        if (item.casts)
            m_casters.push_back(&item);
    }
}

void SceneRenderer::build_batches(std::vector<const DrawItem*>& items, std::vector<Batch>& batches,
                                  std::vector<Instance>& instances, bool sort_by_depth)
{
    batches.clear();
    instances.clear();
    if (sort_by_depth)
        std::stable_sort(items.begin(), items.end(), [](const DrawItem* a, const DrawItem* b) { return a->depth > b->depth; });
    else
        // What shadows reach first (it is near), then near to far within each mesh and
        // texture: what is hidden behind costs no shading. Floors go last, the highest
        // first: drawn before what stands on them (a building over the ground behind
        // it, a pavement over the asphalt under it), they would be shaded only to be
        // covered.
        std::stable_sort(items.begin(), items.end(), [](const DrawItem* a, const DrawItem* b) {
            const float near_a = a->floor ? -a->top : a->depth, near_b = b->floor ? -b->top : b->depth;
            return std::tie(a->floor, b->shaded, a->mesh, a->texture, a->fogged, near_a) <
                   std::tie(b->floor, a->shaded, b->mesh, b->texture, b->fogged, near_b);
        });
    for (const DrawItem* item : items) {
        if (batches.empty() || batches.back().sample->mesh != item->mesh || batches.back().sample->floor != item->floor ||
            batches.back().sample->texture != item->texture || batches.back().sample->shaded != item->shaded || batches.back().sample->fogged != item->fogged ||
            sort_by_depth)
            batches.push_back({item, instances.size(), 0});
        instances.push_back(item->instance);
        ++batches.back().count;
    }
}

SceneRenderer::GpuMesh& SceneRenderer::gpu_mesh(const DrawItem& item)
{
    GpuMesh& g = m_meshes[item.mesh];
    if (g.vao && g.made_in_code && g.owner.lock() != item.owner) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ebo);
        g = GpuMesh{};
    }
    if (g.vao)
        return g;
    const Mesh& m = *item.mesh;
    g.owner = item.owner;
    g.made_in_code = item.owner != nullptr;
    g.index_count = static_cast<GLsizei>(m.indices.size());
    g.vertex_count = m.vertices.size();
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    describe_vertex_attributes();
    for (GLuint i : {4, 5, 6, 7, 8, 10, 11, 12}) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    return g;
}

GLuint SceneRenderer::gpu_texture(const DrawItem& item)
{
    const Texture* t = item.texture;
    if (!t || t->width() <= 0 || t->height() <= 0)
        return m_white;
    const GLuint id = m_textures.get(*t, item.texture_owner);
    return id ? id : m_white;
}

void SceneRenderer::forget_stale()
{
    for (auto it = m_meshes.begin(); it != m_meshes.end();) {
        if (it->second.made_in_code && it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = m_meshes.erase(it);
        } else {
            ++it;
        }
    }
    m_textures.forget_stale();
}

void SceneRenderer::prepare(World& world, int width, int height, const QualityPreset& preset, ShadowSetting setting)
{
    FrameSetup& s = *m_setup;
    s = FrameSetup{};
    s.aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));

    // The camera, and the sky behind it.
    follow_membership(world);
    const std::size_t moving = m_moving.size();
    m_still.check(m_moving);
    for (std::size_t i = moving; i < m_moving.size(); ++i)
        m_moved.insert(m_moving[i].renderer);
    Camera* camera = nullptr;
    const Light* sun = nullptr;
    find_camera_and_sun(camera, sun);
    Vec4 sky(0.45f, 0.66f, 0.9f, 1.0f);
    if (camera) {
        s.near = std::max(camera->near_clip, 0.01f);
        s.far = std::min(camera->far_clip, preset.draw_distance);
        s.fov = camera->field_of_view;
        s.projection = camera->projection(s.aspect, s.far);
        if (view_pose) {
            s.eye = view_pose->eye;
            s.forward = view_pose->rotation * world_forward;
            s.view = glm::lookAtLH(s.eye, s.eye + s.forward, view_pose->rotation * world_up);
        } else {
            s.view = camera->view();
            s.eye = camera->transform().position();
            s.forward = camera->transform().forward();
        }
        sky = camera->background;
    } else {
        s.far = std::min(1000.0f, preset.draw_distance);
        s.view = glm::lookAtLH(default_eye, default_target, world_up);
        s.projection = glm::perspectiveLH_NO(glm::radians(s.fov), s.aspect, s.near, s.far);
        s.eye = default_eye;
        s.forward = glm::normalize(default_target - default_eye);
    }
    s.view_proj = s.projection * s.view;
    s.cull.frustum = frustum_planes(s.view_proj);
    s.cull.eye = s.eye;
    s.cull.forward = s.forward;
    s.cull.near = s.near;
    s.cull.far = s.far;
    s.cull.pixels_per_unit = static_cast<float>(height) * 0.5f / std::tan(glm::radians(clamp(s.fov, 1.0f, 179.0f)) * 0.5f);
    s.zenith = Vec3(sky);
    s.horizon = glm::mix(Vec3(sky), Vec3(0.9f, 0.93f, 0.96f), 0.62f);
    s.ground = glm::mix(s.horizon, Vec3(0.42f, 0.41f, 0.38f), 0.6f);

    // The sun, or a default one.
    Vec3 travel = default_sun_travel;
    Light::Shadows wanted = Light::Shadows::Soft;
    s.sun_color = Vec3(1.0f, 0.96f, 0.88f);
    if (sun) {
        travel = sun->transform().forward();
        wanted = sun->shadows;
        s.sun_color = Vec3(sun->color) * sun->intensity;
    }
    s.to_sun = -glm::normalize(travel);
    // The shadow setting caps what the sun asks for.
    s.shadows = static_cast<Light::Shadows>(std::min(static_cast<int>(wanted), static_cast<int>(setting)));
    s.shadow_distance = std::min(preset.shadow_distance, s.far);
    if (s.to_sun.y <= 0.02f || s.shadow_distance <= s.near)
        s.shadows = Light::Shadows::None;
    s.lookups = s.shadows == Light::Shadows::Soft && preset.soft_shadow_lookups < 4 ? Light::Shadows::Hard : s.shadows;

    if (s.shadows != Light::Shadows::None) {
        // The sun's view: an orthographic box round the part of the camera's view that
        // shadows reach, as seen along the sun. Its size goes in steps and its corner
        // in whole shadow-map texels, so that shadow edges stay put as the camera moves.
        const Mat4 near_part = glm::perspectiveLH_NO(glm::radians(clamp(s.fov, 1.0f, 179.0f)), s.aspect, s.near,
                                                     s.shadow_distance);
        const Mat4 to_world = glm::inverse(near_part * s.view);
        const Vec3 dir = -s.to_sun;
        const Vec3 up = std::abs(dir.y) > 0.99f ? world_forward : world_up;
        const Mat4 light_view = glm::lookAtLH(Vec3(0.0f), dir, up);
        Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (int i = 0; i < 8; ++i) {
            const Vec4 p = to_world * Vec4((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
            const Vec3 corner = Vec3(light_view * Vec4(Vec3(p) / p.w, 1.0f));
            lo = glm::min(lo, corner);
            hi = glm::max(hi, corner);
        }
        const float step = 4.0f;
        const float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) / step) * step;
        const int size = std::max(preset.shadow_map_size, 16);
        const float texel = extent / static_cast<float>(size);
        const Vec2 middle = (Vec2(lo) + Vec2(hi)) * 0.5f;
        const Vec2 corner = glm::floor((middle - extent * 0.5f) / texel) * texel;
        const Mat4 light_proj = glm::orthoLH_NO(corner.x, corner.x + extent, corner.y, corner.y + extent,
                                                lo.z - caster_margin, hi.z);
        s.light_view_proj = light_proj * light_view;
        s.cull.light_box = frustum_planes(s.light_view_proj);
        s.shadow_texel_world = texel;
    }
    s.cull.shadows = s.shadows != Light::Shadows::None;
    s.cull.shadow_distance = s.shadow_distance;
    s.cull.fog_start = s.far * 0.45f;
    gather(s);

    std::vector<const DrawItem*> opaque, transparent;
    for (const DrawItem* item : m_visible)
        (item->transparent ? transparent : opaque).push_back(item);
    build_batches(opaque, m_batches, m_instances, false);
    std::vector<Batch> see_through;
    std::vector<Instance> see_through_instances;
    build_batches(transparent, see_through, see_through_instances, true);
    // Transparent batches go last, their instances after the opaque ones.
    const std::size_t first_transparent = m_instances.size();
    for (Batch b : see_through) {
        b.first += first_transparent;
        m_batches.push_back(b);
    }
    m_instances.insert(m_instances.end(), see_through_instances.begin(), see_through_instances.end());
    m_opaque_batches = m_batches.size() - see_through.size();
    build_batches(m_casters, m_shadow_batches, m_shadow_instances, false);

    m_stats = SceneStats{};
    m_stats.renderers = static_cast<int>(m_still.size() + m_moving.size());
    m_stats.still = static_cast<int>(m_still.size());
    m_stats.drawn = static_cast<int>(m_visible.size());
    m_stats.batches = static_cast<int>(m_batches.size());
    m_stats.shadow_casters = static_cast<int>(m_casters.size());
    m_stats.shadow_batches = static_cast<int>(m_shadow_batches.size());
    m_stats.shadows = s.shadows;
}

void SceneRenderer::upload_instances(const std::vector<Instance>& instances)
{
    glBindBuffer(GL_ARRAY_BUFFER, m_instance_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
                 GL_STREAM_DRAW);
}

GlProgram& SceneRenderer::lit(Light::Shadows shadows, bool textured, bool fogged, bool flat)
{
    return m_lit[flat * 12 + static_cast<std::size_t>(shadows) * 4 + textured * 2 + fogged];
}

// Draws with the lit program for the shadows and the texture: items beyond the
// shadows' reach, or that receive none, with one that looks no shadows up, untextured
// ones (the white texture) with one that reads no texture. A flat mesh's faces turned
// away from the sun take no sunlight to shadow: they are drawn apart, with the program
// that looks none up, sparing their pixels the shadow map's lookups.
void SceneRenderer::draw_lit(bool shaded, bool flat, bool fogged, GLuint texture, const std::function<void()>& draw)
{
    const bool textured = texture != m_white;
    const bool halves = shaded && flat && m_setup->shadows != Light::Shadows::None;
    GlProgram& facing = lit(shaded ? m_setup->lookups : Light::Shadows::None, textured, fogged, flat);
    facing.use();
    facing.set("u_sun_side", halves ? 1.0f : 0.0f);
    draw();
    if (halves) {
        GlProgram& away = lit(Light::Shadows::None, textured, fogged, flat);
        away.use();
        away.set("u_sun_side", -1.0f);
        draw();
    }
}

void SceneRenderer::draw_batches(const Batch* first, const Batch* last, bool lit)
{
    for (const Batch* it_batch = first; it_batch != last; ++it_batch) {
        const Batch& b = *it_batch;
        const GLuint texture = gpu_texture(*b.sample); // may upload
        const GpuMesh& g = gpu_mesh(*b.sample); // may upload, binding its own buffers
        glBindBuffer(GL_ARRAY_BUFFER, m_instance_buffer);
        glBindVertexArray(g.vao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A software renderer shades a draw's vertices into one buffer; draws of a few
        // tens of thousands of vertices reuse theirs instead of mapping fresh memory
        // each frame.
        const std::size_t per_draw = std::max<std::size_t>(1, max_vertices_per_draw / std::max<std::size_t>(g.vertex_count, 1));
        const auto draw = [&] {
        for (std::size_t done = 0; done < b.count; done += per_draw) {
            const std::size_t base = (b.first + done) * sizeof(Instance);
            auto per_instance = [&](GLuint index, GLint size, std::size_t offset) {
                glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                      reinterpret_cast<const void*>(base + offset));
            };
            for (GLuint column = 0; column < 4; ++column)
                per_instance(4 + column, 4, offsetof(Instance, model) + column * 4 * sizeof(float));
            per_instance(8, 4, offsetof(Instance, color));
            for (GLuint column = 0; column < 3; ++column)
                per_instance(10 + column, 3, offsetof(Instance, normal) + column * 3 * sizeof(float));
            glDrawElementsInstanced(GL_TRIANGLES, g.index_count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(std::min(per_draw, b.count - done)));
        }
        };
        if (lit)
            draw_lit(b.sample->shaded, b.sample->mesh->flat, b.sample->fogged, texture, draw);
        else
            draw();
    }
    glBindVertexArray(0);
}

void SceneRenderer::draw(World& world, int width, int height, GLuint target, const QualityPreset& preset,
                         ShadowSetting setting)
{
    if (!m_merged)
        prepare(world, width, height, preset, setting);
    const FrameSetup& s = *m_setup;
    if (++m_frames % 120 == 0)
        forget_stale();
    m_textures.next_frame();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);

    if (s.shadows != Light::Shadows::None) {
        ensure_shadow_map(std::max(preset.shadow_map_size, 16));
        glBindFramebuffer(GL_FRAMEBUFFER, m_shadow_fbo);
        glViewport(0, 0, m_shadow_size, m_shadow_size);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The faces turned to the sun go into the map, pushed a little away from it:
        // casting from the far faces instead lets light leak under a car, whose floor
        // is too near the ground for the soft shadows' wider lookups.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        m_shadow.use();
        m_shadow.set("u_light_view_proj", s.light_view_proj);
        if (m_merged) {
            draw_merged(m_merged->shadow, false);
        } else {
            upload_instances(m_shadow_instances);
            draw_batches(m_shadow_batches.data(), m_shadow_batches.data() + m_shadow_batches.size(), false);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    // The sky below its dome is the ground's colour.
    glClearColor(s.ground.r, s.ground.g, s.ground.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The frame's view, sun and fog, for every lit program that draw_lit() uses.
    for (std::size_t i = 0; i < 16; ++i) {
        GlProgram& lit = this->lit(i % 8 < 4 ? Light::Shadows::None : s.lookups, i / 2 % 2, i % 2, i >= 8);
        lit.use();
        lit.set("u_view_proj", s.view_proj);
        lit.set("u_light_view_proj", s.light_view_proj);
        lit.set("u_normal_bias", s.shadow_texel_world * 1.2f);
        lit.set("u_shadow_texel", 1.0f / static_cast<float>(m_shadow_size));
        // The shadows fade out over the last fifth of their reach, the fog from 45 % of
        // the draw distance to all of it.
        const float fade_scale = 1.0f / std::max(s.shadow_distance * 0.2f, 1e-3f);
        lit.set("u_shadow_fade", Vec2(fade_scale, -s.shadow_distance * 0.8f * fade_scale));
        const float fog_scale = 1.0f / std::max(s.far * 0.55f, 1e-3f);
        lit.set("u_fog", Vec2(fog_scale, -s.cull.fog_start * fog_scale));
        lit.set("u_to_sun", s.to_sun);
        lit.set("u_sun_color", s.sun_color);
        lit.set("u_sky_ambient", glm::mix(s.zenith, Vec3(1.0f), 0.4f) * 0.45f);
        lit.set("u_ground_ambient", Vec3(0.3f, 0.28f, 0.25f) * 0.5f);
        lit.set("u_camera", s.eye);
        lit.set("u_fog_color", s.horizon);
        lit.set("u_sun_side", 0.0f);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_shadow_map);
    // Hard shadows compare one texel; soft ones blend neighbouring comparisons, one
    // lookup's four texels or more.
    const GLint filter = s.shadows == Light::Shadows::Soft ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);

    const Batch* batches = m_batches.data();
    if (m_merged) {
        draw_merged(m_merged->opaque, true);
    } else {
        upload_instances(m_instances);
        draw_batches(batches, batches + m_opaque_batches, true);
    }

    // The sky last among the opaque things, at the far plane: only the pixels that
    // nothing covers pay for its gradient.
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    m_sky.use();
    m_sky.set("u_view_rotation_proj", s.projection * Mat4(glm::mat3(s.view)));
    m_sky.set("u_zenith", s.zenith);
    m_sky.set("u_horizon", s.horizon);
    m_sky.set("u_ground", s.ground);
    m_sky.set("u_to_sun", s.to_sun);
    m_sky.set("u_sun_color", s.sun_color);
    glBindVertexArray(m_empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, shaders::sky_vertices);
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    if (m_opaque_batches < m_batches.size()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        if (m_merged)
            draw_merged(m_merged->transparent, true);
        else
            draw_batches(batches + m_opaque_batches, batches + m_batches.size(), true);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glActiveTexture(GL_TEXTURE0);
}

}
