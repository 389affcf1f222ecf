/*
 * Builds a content file into a scratch scene and runs the registered checks over it, gathering
 * their warnings. Templates that a check asks about are built once each into scenes of their own
 * and kept, so that a warning can be traced from its object up to the root, and from there to the
 * right file. The build has to succeed before the checks run, since they walk the objects it made.
 */
#include "engine/scene/content_checks.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_manager.h"

#include <utility>

namespace av {

namespace {

struct Entry {
    std::string name;
    content_checks::Check check;
};

// A static inside a function, so that add() works from another file's static initialiser, whatever
// their order.
std::vector<Entry>& entries()
{
    static std::vector<Entry> list;
    return list;
}

// As errors name files: under content/ where the file lies there.
std::string shown_name(const std::filesystem::path& file)
{
    std::error_code ec;
    auto relative = std::filesystem::relative(file, content_root(), ec);
    // A first part of ".." means that the file lies outside content/; it is then shown by the path
    // as given.
    if (!ec && !relative.empty() && *relative.begin() != "..")
        return "content/" + relative.generic_string();
    return file.string();
}

}

std::string ContentWarning::text() const { return file + ": warning: " + object + ": " + message; }

struct ContentCheck::Copy {
    // Also the copy's key, compared by address and read again by warn(), so the template has to
    // outlive the check.
    const Template* source = nullptr;
    std::unique_ptr<Scene> scene;
    GameObject* root = nullptr;
};

ContentCheck::ContentCheck(World& world, SceneManager& scenes, std::string file)
    : m_world(world), m_scenes(scenes), m_file(std::move(file)), m_scratch(world.make_scene(""))
{
}

ContentCheck::~ContentCheck() = default;

bool ContentCheck::build(const std::filesystem::path& file)
{
    std::vector<LoadError> errors;
    Json document;
    if (!read_json_file(file, document, errors))
        return false;
    SceneBuilder builder(m_world, *m_scratch,
                         [this](const std::string& n, LoadContext& ctx) { return m_scenes.find_template(n, &ctx); });
    // An "object" without "objects" marks a template file; any other document is built as a scene.
    if (document.is_object() && document.contains("object") && !document.contains("objects")) {
        Template t;
        t.name = file.stem().string();
        t.file = m_file;
        t.object = document["object"];
        builder.build_template(t);
    } else {
        builder.build_scene(document, m_file);
    }
    if (!builder.errors.empty())
        return false;
    for (auto& root : m_scratch->roots())
        m_roots.push_back(root.get());
    return true;
}

void ContentCheck::for_each_object(const std::function<void(GameObject&)>& f) const
{
    // A lambda cannot name itself, so it is passed to itself; a parent is visited before its
    // children.
    auto walk = [&](auto& self, GameObject& o) -> void {
        f(o);
        for (auto& child : o.children())
            self(self, *child);
    };
    for (GameObject* root : m_roots)
        walk(walk, *root);
}

void ContentCheck::warn(const GameObject& object, const std::string& message)
{
    std::string file = m_file;
    const GameObject* root = &object;
    while (root->parent())
        root = root->parent();
    // An object whose topmost parent is a copy's root is reported under that template's file, any
    // other under the checked file.
    for (auto& copy : m_copies)
        if (copy->root == root)
            file = copy->source->file;
    m_warnings.push_back({std::move(file), object.path(), message});
}

GameObject* ContentCheck::inspect(const Template& t)
{
    for (auto& copy : m_copies)
        if (copy->source == &t)
            return copy->root;
    auto copy = std::make_unique<Copy>();
    copy->source = &t;
    copy->scene = m_world.make_scene("");
    SceneBuilder builder(m_world, *copy->scene,
                         [this](const std::string& n, LoadContext& ctx) { return m_scenes.find_template(n, &ctx); });
    GameObject* root = builder.build_template(t);
    // A template that fails is kept with a null root, so asking again returns null without another
    // build.
    copy->root = builder.errors.empty() ? root : nullptr;
    m_copies.push_back(std::move(copy));
    return m_copies.back()->root;
}

namespace content_checks {

void add(std::string name, Check check) { entries().push_back({std::move(name), std::move(check)}); }

std::vector<ContentWarning> run(World& world, SceneManager& scenes, const std::filesystem::path& file)
{
    ContentCheck check(world, scenes, shown_name(file));
    // An empty result therefore also stands for a file that did not build.
    if (!check.build(file))
        return {};
    for (auto& e : entries())
        e.check(check);
    return check.warnings();
}

}

}
