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

// An asynchronous scene load: the file is read and parsed off the main loop, with a
// progress that follows the bytes parsed (0 to 0.9); the scene is then built and
// activated at the end of a frame once allow_scene_activation is true (progress 1,
// done). A load whose scene fails to build logs its errors and leaves the current
// scene running; it still ends, as done.
class SceneLoad : public AsyncOperation {
public:
    ~SceneLoad() override;
    float progress() const;
    bool done() const override { return m_done; }
    bool allow_scene_activation = true;
    const std::string& scene_name() const { return m_name; }

private:
    friend class SceneManager;
    std::string m_name;
    std::filesystem::path m_file;
    std::thread m_worker;
    std::atomic<std::size_t> m_bytes_parsed{0};
    std::size_t m_bytes_total = 1;
    std::atomic<bool> m_parsed{false};
    Json m_document;
    std::vector<LoadError> m_errors;
    bool m_done = false;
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
    std::shared_ptr<SceneLoad> load_async(const std::string& name);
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
