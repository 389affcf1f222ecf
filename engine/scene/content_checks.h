#pragma once
// Content checks: warnings about scene data that loads without errors but that the
// game cannot use as meant (a waypoint that leads nowhere, a car that can never be
// removed). Game libraries add their checks with AV_CONTENT_CHECK beside their
// components; `avenida check` runs every check over each file that has no errors.
//
//   AV_CONTENT_CHECK(traffic_waypoints, [](av::ContentCheck& c) {
//       c.for_each_object([&](av::GameObject& o) { ... c.warn(o, "has no successors"); });
//   })
//
// The objects are built as a scene load would build them, with their fields, but
// never come to life: no hook runs.
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/template.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace av {

class SceneManager;
class World;

struct ContentWarning {
    std::string file;    // the scene or template file the object comes from
    std::string object;  // the object's path
    std::string message;
    std::string text() const; // "FILE: warning: OBJECT: MESSAGE"
};

class ContentCheck {
public:
    ContentCheck(World& world, SceneManager& scenes, std::string file);
    ~ContentCheck();
    ContentCheck(const ContentCheck&) = delete;
    ContentCheck& operator=(const ContentCheck&) = delete;

    // The file's root objects: a scene's objects, or a template's one root.
    const std::vector<GameObject*>& roots() const { return m_roots; }
    // Every object of the file, parents before children, in file order.
    void for_each_object(const std::function<void(GameObject&)>& f) const;

    void warn(const GameObject& object, const std::string& message);
    // A copy of a template built for inspection, once per template and check run;
    // null when it cannot be built. Warnings on its objects name the template's file.
    GameObject* inspect(const Template& t);

    const std::vector<ContentWarning>& warnings() const { return m_warnings; }

    // Used by run(): builds the file's objects; false when it has errors.
    bool build(const std::filesystem::path& file);

private:
    struct Copy;
    World& m_world;
    SceneManager& m_scenes;
    std::string m_file;
    std::unique_ptr<Scene> m_scratch;
    std::vector<GameObject*> m_roots;
    std::vector<std::unique_ptr<Copy>> m_copies;
    std::vector<ContentWarning> m_warnings;
};

namespace content_checks {
using Check = std::function<void(ContentCheck&)>;
void add(std::string name, Check check);
// Builds the file and runs every check on it, in the order they were added. A file
// with errors gets no warnings (its errors are reported by SceneManager::check).
std::vector<ContentWarning> run(World& world, SceneManager& scenes, const std::filesystem::path& file);
}

#define AV_CONTENT_CHECK(Name, ...)                                                                    \
    namespace {                                                                                        \
    [[maybe_unused]] const bool AV_CONCAT(av_content_check_, Name) =                                   \
        (::av::content_checks::add(#Name, __VA_ARGS__), true);                                         \
    }

}
