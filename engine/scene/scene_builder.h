#pragma once
// Builds objects from scene data: first every object and component (so that
// references can point anywhere in the file), then every field. Nothing comes to
// life here; on any error the caller throws the whole build away, so a scene never
// half-loads.
#include "engine/core/world.h"
#include "engine/scene/template.h"

#include <functional>
#include <string>
#include <vector>

namespace av {

struct ComponentInfo;

class SceneBuilder {
public:
    using TemplateLookup = std::function<const Template*(const std::string& name, LoadContext& ctx)>;

    SceneBuilder(World& world, Scene& target, TemplateLookup templates);

    // The "objects" array of a scene file, as root objects of the target scene.
    void build_scene(const Json& document, const std::string& file);
    // The same work in steps that a caller can spread over frames: begin_scene checks
    // the document, build_next_root builds one root object with everything under it,
    // and apply_fields reads the fields of up to `count` components (true when every
    // field is read). The document must outlive the steps.
    void begin_scene(const Json& document, const std::string& file);
    bool build_next_root(); // false when there is none left
    bool apply_fields(std::size_t count);
    std::size_t roots_left() const { return m_scene_objects ? m_scene_objects->size() - m_next_root : 0; }
    std::size_t fields_left() const { return m_pending.size() - m_next_field; }
    // One copy of a template, as a root object of the target scene.
    GameObject* build_template(const Template& t);

    std::vector<LoadError> errors;

private:
    // Where paths resolve: a scene file's root objects, or one template copy.
    struct Frame {
        std::string file;
        std::vector<GameObject*> roots;
        GameObject* template_root = nullptr;
        std::string template_root_name; // paths in a template start with its root's own name
    };
    struct PendingComponent {
        Component* component;
        const ComponentInfo* info;
        const Json* data;
        std::string file;
        std::string pointer;
        Frame* frame;
    };

    GameObject* build_object(const Json& data, GameObject* parent, Frame& frame, LoadContext& ctx);
    GameObject* place_template(const Json& data, GameObject* parent, Frame& frame, LoadContext& ctx);
    GameObject* copy_template(const Template& t, const Json& placement, GameObject* parent, Frame& frame,
                              LoadContext& ctx);
    bool read_common(const Json& data, GameObject& o, LoadContext& ctx, bool placement);
    void build_components(const Json& list, GameObject& o, Frame& frame, LoadContext& ctx);
    void build_children(const Json& list, GameObject& o, Frame& frame, LoadContext& ctx);
    GameObject* resolve(const Frame& frame, const std::string& path, LoadContext& ctx) const;
    void apply_fields();

    World& m_world;
    Scene& m_target;
    TemplateLookup m_templates;
    std::vector<std::unique_ptr<Frame>> m_frames;
    std::vector<PendingComponent> m_pending;
    std::vector<const Template*> m_placing; // templates being placed, to refuse loops
    std::size_t m_depth = 0;                // objects being built, each under the one before
    // The scene being built in steps.
    const Json* m_scene_objects = nullptr;
    std::size_t m_next_root = 0;
    std::size_t m_next_field = 0;
    LoadContext m_scene_ctx;
    Frame* m_scene_frame = nullptr;
};

// How deep objects may lie under one another, counted through the templates they
// place: the builder, and every walk down a scene, descend on the machine stack.
constexpr std::size_t max_object_depth = 100;

// Layer names that scene data may use in place of numbers.
constexpr int ignore_raycast_layer = 2;
int layer_from_name(const std::string& name); // -1 when unknown

}
