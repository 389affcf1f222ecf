#pragma once
// The world's 3D half: the sun's shadow map, the sky, and every active MeshRenderer
// with a MeshFilter, culled to the camera's view and the quality level's draw
// distance, lit by one sun and the sky, faded into the horizon with distance.
// Objects that share a mesh and a texture are drawn together, one instanced draw
// each. What stands still is described once and culled by cells of the ground. Needs a current OpenGL 3.3 context.
#include "engine/render/light.h"
#include "engine/render/opengl/gl_program.h"
#include "engine/render/opengl/gpu_textures.h"
#include "engine/render/opengl/mesh.h"
#include "engine/render/opengl/still_objects.h"
#include "engine/render/quality_settings.h"
#include "engine/render/scene_membership.h"
#include "engine/render/texture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace av {

// The vertex array being set up reads the bound buffer as Vertex records, in the
// attribute slots the lit shaders take (0 position, 1 normal, 2 uv, 3 colour).
void describe_vertex_attributes();

class Camera;
class Component;
class MeshFilter;
class MeshRenderer;
class Scene;
class World;

struct SceneStats {
    int renderers = 0;      // active renderers with a mesh
    int still = 0;          // of them, described once and not moved since
    int drawn = 0;          // of them, in view
    int batches = 0;        // draws in the main pass
    int shadow_casters = 0;
    int shadow_batches = 0;
    Light::Shadows shadows = Light::Shadows::None; // what the sun cast this frame
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws into `target` (a framebuffer of width x height, bound on return).
    void draw(World& world, int width, int height, GLuint target, const QualityPreset& preset, ShadowSetting shadows);
    // Only the CPU work of a frame: gathering, culling, batching.
    void prepare(World& world, int width, int height, const QualityPreset& preset, ShadowSetting shadows);
    const SceneStats& stats() const { return m_stats; }

    // A pose of its own in place of the main camera's (a replay's free camera); the
    // camera's lens and sky stay.
    struct ViewPose {
        Vec3 eye{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::optional<ViewPose> view_pose;

    // The floor that a benchmark sets the renderer against: the last frame's items
    // merged, in world space, into one vertex buffer per material, and drawn from then
    // on with the same shaders and passes but no gathering, culling or batching, until
    // thaw().
    void freeze_merged();
    void thaw();

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei index_count = 0;
        std::size_t vertex_count = 0;
        std::weak_ptr<const Mesh> owner;
        bool made_in_code = false;
    };
    struct Batch {
        const DrawItem* sample; // the first of its items: the mesh and texture of them all
        std::size_t first;
        std::size_t count;
    };
    struct MergedDraw {
        GLuint texture;
        Vec4 color;
        bool shaded, flat, fogged;
        std::size_t first; // indices into the merged buffer
        GLsizei count;
    };
    struct Merged {
        GLuint vao = 0, vbo = 0, ebo = 0;
        std::vector<MergedDraw> shadow, opaque, transparent;
    };
    enum class Kind : std::uint8_t { Other, Renderer, Filter, Camera, Light };
    struct FrameSetup;

    Kind kind_of(const Component& c);
    void list(World& world);
    void follow_membership(World& world);
    bool take(const std::vector<scene_membership::Change>& changes);
    void find_camera_and_sun(Camera*& camera, const Light*& sun) const;
    void gather(const FrameSetup& setup);
    void build_batches(std::vector<const DrawItem*>& items, std::vector<Batch>& batches, std::vector<Instance>& instances, bool sort_by_depth);
    GpuMesh& gpu_mesh(const DrawItem& item);
    GLuint gpu_texture(const DrawItem& item);
    void upload_instances(const std::vector<Instance>& instances);
    GlProgram& lit(Light::Shadows shadows, bool textured, bool fogged, bool flat);
    void draw_lit(bool shaded, bool flat, bool fogged, GLuint texture, const std::function<void()>& draw);
    void draw_batches(const Batch* first, const Batch* last, bool lit);
    void merge(const Batch* first, const Batch* last, const std::vector<Instance>& instances,
               std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices, std::vector<MergedDraw>& draws);
    void draw_merged(const std::vector<MergedDraw>& draws, bool lit);
    void ensure_shadow_map(int size);
    void forget_stale();

    std::array<GlProgram, 24> m_lit; // for no, hard and soft shadows, each without and with a texture and fog, for smooth and flat meshes
    GlProgram m_shadow, m_sky;
    GLuint m_empty_vao = 0;
    GLuint m_instance_buffer = 0;
    GLuint m_white = 0;
    GLuint m_shadow_fbo = 0, m_shadow_map = 0;
    int m_shadow_size = 0;
    std::unordered_map<const Mesh*, GpuMesh> m_meshes;
    GpuTextures m_textures;
    std::unordered_map<const std::type_info*, Kind> m_kinds;
    // The world's cameras, directional lights and renderers, as last listed.
    const World* m_listed_world = nullptr;
    unsigned m_listed_revision = 0;
    std::unordered_set<const Scene*> m_scenes; // of the world's roots
    std::vector<Camera*> m_cameras;
    std::vector<const Light*> m_lights;
    StillObjects m_still;
    std::vector<Drawable> m_moving;
    std::unordered_set<const Component*> m_moved; // renderers once moved, drawn as moving ones
    std::vector<DrawItem> m_items;
    std::vector<const DrawItem*> m_visible, m_casters;
    std::vector<Batch> m_batches, m_shadow_batches; // opaque batches first, then transparent ones
    std::size_t m_opaque_batches = 0;
    std::vector<Instance> m_instances, m_shadow_instances;
    std::unique_ptr<FrameSetup> m_setup;
    std::unique_ptr<Merged> m_merged;
    SceneStats m_stats;
    unsigned m_frames = 0;
};

}
