#pragma once
// The world's 3D half: the sun's shadow map, the sky, and every active MeshRenderer
// with a MeshFilter, culled to the camera's view and the quality level's draw
// distance, lit by one sun and the sky, faded into the horizon with distance.
// Objects that share a mesh and a texture are drawn together, one instanced draw
// each. Needs a current OpenGL 3.3 context.
#include "engine/render/light.h"
#include "engine/render/opengl/gl_program.h"
#include "engine/render/opengl/mesh.h"
#include "engine/render/quality_settings.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace av {

class Camera;
class Component;
class MeshFilter;
class MeshRenderer;
class World;

struct SceneStats {
    int renderers = 0;      // active renderers with a mesh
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

private:
    struct Instance {
        float model[16];
        float normal[9]; // the model matrix's inverse transpose, for normals under any scale
        float color[4];
        float receive;
        float pad[2];
    };
    struct Item {
        const Mesh* mesh;
        std::shared_ptr<const Mesh> owner; // a mesh made in code, kept alive for the frame
        const Texture* texture;
        std::shared_ptr<Texture> texture_owner;
        bool transparent;
        bool visible; // in the camera's view
        bool casts;   // into the sun's view
        Vec3 centre;
        float radius;
        float depth; // along the camera's view
        Instance instance;
    };
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei index_count = 0;
        std::size_t vertex_count = 0;
        std::weak_ptr<const Mesh> owner;
        bool made_in_code = false;
    };
    struct GpuTexture {
        GLuint id = 0;
        unsigned revision = 0;
        std::weak_ptr<Texture> owner;
    };
    struct Batch {
        const Item* sample; // the first of its items: the mesh and texture of them all
        std::size_t first;
        std::size_t count;
    };
    struct Drawable {
        const MeshRenderer* renderer;
        const MeshFilter* filter;
    };
    enum class Kind : std::uint8_t { Other, Renderer, Filter, Camera, Light };
    struct FrameSetup;

    Kind kind_of(const Component& c);
    void find(World& world, Camera*& camera, const Light*& sun);
    void gather(const FrameSetup& setup);
    void build_batches(std::vector<const Item*>& items, std::vector<Batch>& batches, std::vector<Instance>& instances, bool sort_by_depth);
    GpuMesh& gpu_mesh(const Item& item);
    GLuint gpu_texture(const Item& item);
    void upload_instances(const std::vector<Instance>& instances);
    void draw_batches(const Batch* first, const Batch* last);
    void ensure_shadow_map(int size);
    void forget_stale();

    GlProgram m_lit, m_shadow, m_sky;
    GLuint m_empty_vao = 0;
    GLuint m_instance_buffer = 0;
    GLuint m_white = 0;
    GLuint m_shadow_fbo = 0, m_shadow_map = 0;
    int m_shadow_size = 0;
    std::unordered_map<const Mesh*, GpuMesh> m_meshes;
    std::unordered_map<const Texture*, GpuTexture> m_textures;
    std::unordered_map<const std::type_info*, Kind> m_kinds;
    std::vector<Drawable> m_drawables;
    std::vector<Item> m_items;
    std::vector<const Item*> m_visible, m_casters;
    std::vector<Batch> m_batches, m_shadow_batches; // opaque batches first, then transparent ones
    std::size_t m_opaque_batches = 0;
    std::vector<Instance> m_instances, m_shadow_instances;
    std::unique_ptr<FrameSetup> m_setup;
    SceneStats m_stats;
    unsigned m_frames = 0;
};

}
