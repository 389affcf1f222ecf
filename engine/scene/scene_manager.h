#pragma once
// The shipped scenes and templates, and loading them by name. Names resolve only
// through the catalogue (the files under content/scenes/ and content/templates/),
// never through a path built from the name.
#include "engine/core/world.h"
#include "engine/scene/template.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace av {

class SceneBuilder;

// An asynchronous scene load, in stages that follow the work done:
//   reading and parsing the file on a worker thread (progress 0 to 0.3, by bytes);
//   building the objects on the main thread, a share of them each frame (0.3 to 0.75);
//   reading the components' fields, a share each frame (0.75 to 0.9);
//   then, at the end of a frame in which allow_scene_activation is true, activation:
//   the new scene replaces the current one, progress 1, done.
// The shares come from SceneManager::async_budget, so the same scene loads in the
// same number of frames with the same progress values on every run: the main thread
// lets the parser run a set number of bytes ahead each frame and waits, if need be,
// for it to get there. progress() and done() change only at the end of a frame.
// A load that cannot finish (an unknown name, a file with errors) logs its errors,
// leaves the current scene running and ends as done and failed.
class SceneLoad : public AsyncOperation {
public:
    ~SceneLoad() override;
    float progress() const { return m_progress; }
    bool done() const override { return m_done; }
    bool failed() const { return m_failed; }
    bool allow_scene_activation = true;
    const std::string& scene_name() const { return m_name; }

    struct Parse; // what the parsing thread shares with the main thread (scene_manager.cpp)

private:
    friend class SceneManager;
    enum class Stage { Parsing, Building, Fields, Ready, Done };

    void cancel();

    std::string m_name;
    std::filesystem::path m_file;
    Stage m_stage = Stage::Parsing;
    std::shared_ptr<Parse> m_parse; // shared with the worker
    std::thread m_worker;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<SceneBuilder> m_builder;
    std::vector<std::size_t> m_root_sizes; // objects under each root, for the building share
    std::size_t m_objects_total = 0;
    std::size_t m_objects_built = 0;
    std::size_t m_fields_total = 0;
    float m_progress = 0.0f;
    bool m_done = false;
    bool m_failed = false;
};

// How much of an asynchronous load happens in one frame.
struct AsyncLoadBudget {
    std::size_t parse_bytes = 256 * 1024; // rounded up to whole 4 KiB steps
    std::size_t objects = 400;            // at least one root object (with all under it) a frame
    std::size_t components = 800;         // components whose fields are read
};

class SceneManager : public System {
public:
    explicit SceneManager(World& world);
    ~SceneManager() override;
    static SceneManager& current();

    const std::map<std::string, std::filesystem::path>& catalogue() const { return m_scenes; }
    const std::string& active_scene_name() const { return m_world.active_scene().name; }

    // Loads a shipped scene at the end of this frame, replacing the current one. An
    // unknown name logs one line and changes nothing.
    void load(const std::string& name);
    // Starts an asynchronous load (see SceneLoad). An unknown name logs one line and
    // gives a load that is already done and failed. Loads run one after the other,
    // in the order they were asked for.
    std::shared_ptr<SceneLoad> load_async(const std::string& name);
    AsyncLoadBudget async_budget;
    // The asynchronous loads not done yet, the one under way first.
    const std::vector<std::shared_ptr<SceneLoad>>& pending_loads() const { return m_loads; }
    // Loads a scene now, by catalogue name or from a file; on errors nothing changes.
    std::vector<LoadError> load_now(const std::string& name_or_file);

    const Template* find_template(const std::string& name, LoadContext* ctx = nullptr);
    // A copy of a template at a world position and orientation, alive at once.
    GameObject& instantiate(const Template& t, const Vec3& position, const Quat& rotation);

    // Every error of a scene or template file ("avenida check").
    std::vector<LoadError> check(const std::filesystem::path& file);

    void end_frame() override;

private:
    std::vector<LoadError> build_and_activate(const Json& document, const std::string& name, const std::string& file);
    bool known_scene(const std::string& name) const;
    void advance(SceneLoad& op);
    void finish(SceneLoad& op, const std::vector<LoadError>& errors);
    const Template* template_for(const std::string& name, LoadContext& ctx);

    World& m_world;
    std::map<std::string, std::filesystem::path> m_scenes;
    std::map<std::string, std::filesystem::path> m_template_files;
    std::map<std::string, std::unique_ptr<Template>> m_templates;
    std::map<std::string, std::vector<LoadError>> m_template_errors;
    std::vector<std::shared_ptr<SceneLoad>> m_loads;
};

// Reads and parses a JSON file; malformed JSON is an error with its line and column.
bool read_json_file(const std::filesystem::path& file, Json& out, std::vector<LoadError>& errors,
                    std::atomic<std::size_t>* bytes_parsed = nullptr);

}
