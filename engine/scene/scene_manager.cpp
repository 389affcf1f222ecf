#include "engine/scene/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/scene_builder.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace av {

namespace {

SceneManager* g_manager = nullptr;

// Walks the text like a pointer and publishes how far the parser has read.
struct CountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    const char* begin = nullptr;
    std::atomic<std::size_t>* counter = nullptr;

    reference operator*() const { return *at; }
    CountingIterator& operator++()
    {
        ++at;
        if (counter && ((at - begin) & 0xFFF) == 0)
            counter->store(static_cast<std::size_t>(at - begin), std::memory_order_relaxed);
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
};

std::map<std::string, std::filesystem::path> scan(const std::filesystem::path& folder)
{
    std::map<std::string, std::filesystem::path> found;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            found[entry.path().stem().string()] = entry.path();
    return found;
}

std::string display_name(const std::filesystem::path& file)
{
    std::error_code ec;
    auto relative = std::filesystem::relative(file, content_root(), ec);
    if (!ec && !relative.empty() && *relative.begin() != "..")
        return "content/" + relative.generic_string();
    return file.string();
}

}

bool read_json_file(const std::filesystem::path& file, Json& out, std::vector<LoadError>& errors,
                    std::atomic<std::size_t>* bytes_parsed)
{
    const std::string name = display_name(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back({name, "", "cannot read the file"});
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        CountingIterator first{text.data(), text.data(), bytes_parsed};
        CountingIterator last{text.data() + text.size(), text.data(), nullptr};
        out = Json::parse(first, last);
        if (bytes_parsed)
            bytes_parsed->store(text.size());
        return true;
    } catch (const Json::parse_error& e) {
        std::size_t line = 1, column = 1;
        const std::size_t end = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        if (auto colon = what.find(": "); colon != std::string::npos)
            what = what.substr(what.rfind(": ") + 2);
        errors.push_back({name + ":" + std::to_string(line) + ":" + std::to_string(column), "",
                          "malformed JSON: " + what});
        return false;
    }
}

SceneLoad::~SceneLoad()
{
    if (m_worker.joinable())
        m_worker.join();
}

float SceneLoad::progress() const
{
    if (m_done)
        return 1.0f;
    const float parsed = static_cast<float>(m_bytes_parsed.load()) / static_cast<float>(m_bytes_total);
    return 0.9f * std::min(parsed, 1.0f);
}

SceneManager::SceneManager(World& world)
    : m_world(world), m_scenes(scan(content_root() / "scenes")), m_template_files(scan(content_root() / "templates"))
{
    g_manager = this;
    world.add_system(*this);
}

SceneManager::~SceneManager()
{
    m_world.remove_system(*this);
    m_loads.clear();
    if (g_manager == this)
        g_manager = nullptr;
}

SceneManager& SceneManager::current()
{
    if (!g_manager)
        fail("no scene manager is running");
    return *g_manager;
}

void SceneManager::load(const std::string& name)
{
    auto it = m_scenes.find(name);
    if (it == m_scenes.end()) {
        log::write("Scene \"" + name + "\" is not one of the game's scenes; nothing is loaded");
        return;
    }
    const std::filesystem::path file = it->second;
    m_world.request_end_of_frame([this, name, file] {
        Json document;
        std::vector<LoadError> errors;
        if (read_json_file(file, document, errors))
            errors = build_and_activate(document, name, display_name(file));
        for (auto& e : errors)
            log::write(e.text());
    });
}

std::shared_ptr<SceneLoad> SceneManager::load_async(const std::string& name)
{
    auto op = std::make_shared<SceneLoad>();
    op->m_name = name;
    auto it = m_scenes.find(name);
    if (it == m_scenes.end()) {
        log::write("Scene \"" + name + "\" is not one of the game's scenes; nothing is loaded");
        return nullptr;
    }
    op->m_file = it->second;
    std::error_code ec;
    op->m_bytes_total = std::max<std::size_t>(1, std::filesystem::file_size(op->m_file, ec));
    SceneLoad* raw = op.get();
    op->m_worker = std::thread([raw] {
        read_json_file(raw->m_file, raw->m_document, raw->m_errors, &raw->m_bytes_parsed);
        raw->m_parsed.store(true, std::memory_order_release);
    });
    m_loads.push_back(op);
    return op;
}

void SceneManager::end_frame()
{
    // One activation a frame, in the order the loads were asked for.
    for (auto it = m_loads.begin(); it != m_loads.end(); ++it) {
        SceneLoad& op = **it;
        if (!op.m_parsed.load(std::memory_order_acquire) || !op.allow_scene_activation)
            continue;
        op.m_worker.join();
        std::vector<LoadError> errors = op.m_errors;
        if (errors.empty())
            errors = build_and_activate(op.m_document, op.m_name, display_name(op.m_file));
        for (auto& e : errors)
            log::write(e.text());
        op.m_document = Json();
        op.m_done = true;
        m_loads.erase(it);
        break;
    }
}

std::vector<LoadError> SceneManager::load_now(const std::string& name_or_file)
{
    std::filesystem::path file;
    std::string name;
    if (auto it = m_scenes.find(name_or_file); it != m_scenes.end()) {
        file = it->second;
        name = name_or_file;
    } else {
        file = name_or_file;
        name = file.stem().string();
    }
    Json document;
    std::vector<LoadError> errors;
    if (!read_json_file(file, document, errors))
        return errors;
    return build_and_activate(document, name, display_name(file));
}

std::vector<LoadError> SceneManager::build_and_activate(const Json& document, const std::string& name,
                                                        const std::string& file)
{
    auto scene = m_world.make_scene(name);
    SceneBuilder builder(m_world, *scene,
                         [this](const std::string& n, LoadContext& ctx) { return template_for(n, ctx); });
    builder.build_scene(document, file);
    if (!builder.errors.empty())
        return builder.errors; // the half-built scene goes with `scene`
    m_world.replace_scene(std::move(scene));
    return {};
}

const Template* SceneManager::template_for(const std::string& name, LoadContext& ctx)
{
    auto known = m_template_files.find(name);
    if (known == m_template_files.end()) {
        ctx.error("unknown template \"" + name + "\"");
        return nullptr;
    }
    auto loaded = m_templates.find(name);
    if (loaded == m_templates.end()) {
        // First use: parse it and build one trial copy, so that a template's errors
        // are found when a scene refers to it, not when the game first copies it.
        auto t = std::make_unique<Template>();
        t->name = name;
        t->file = display_name(known->second);
        std::vector<LoadError> errors;
        Json document;
        if (read_json_file(known->second, document, errors)) {
            if (!document.is_object() || !document.contains("object"))
                errors.push_back({t->file, "", "expected a template: an object with \"object\""});
            else
                t->object = document["object"];
        }
        Template* raw = t.get();
        loaded = m_templates.emplace(name, std::move(t)).first;
        if (errors.empty()) {
            auto scratch = m_world.make_scene("");
            SceneBuilder trial(m_world, *scratch,
                               [this](const std::string& n, LoadContext& c) { return template_for(n, c); });
            trial.build_template(*raw);
            errors = std::move(trial.errors);
        }
        m_template_errors[name] = std::move(errors);
    }
    const auto& errors = m_template_errors[name];
    if (!errors.empty()) {
        ctx.errors->insert(ctx.errors->end(), errors.begin(), errors.end());
        return nullptr;
    }
    return loaded->second.get();
}

const Template* SceneManager::find_template(const std::string& name, LoadContext* ctx)
{
    std::vector<LoadError> errors;
    LoadContext local;
    local.errors = &errors;
    const Template* t = template_for(name, ctx ? *ctx : local);
    for (auto& e : errors)
        log::write(e.text());
    return t;
}

GameObject& SceneManager::instantiate(const Template& t, const Vec3& position, const Quat& rotation)
{
    auto scratch = m_world.make_scene("");
    SceneBuilder builder(m_world, *scratch,
                         [this](const std::string& n, LoadContext& ctx) { return template_for(n, ctx); });
    GameObject* root = builder.build_template(t);
    if (!root || !builder.errors.empty())
        fail("template \"" + t.name + "\" cannot be copied: " +
             (builder.errors.empty() ? std::string("it is empty") : builder.errors.front().text()));
    root->transform.local_position = position;
    root->transform.local_rotation = rotation;
    GameObject& copy = m_world.adopt_root(*scratch, *root);
    m_world.bring_to_life(copy);
    return copy;
}

std::vector<LoadError> SceneManager::check(const std::filesystem::path& file)
{
    std::vector<LoadError> errors;
    Json document;
    if (!read_json_file(file, document, errors))
        return errors;
    const std::string name = display_name(file);
    auto scratch = m_world.make_scene("");
    SceneBuilder builder(m_world, *scratch,
                         [this](const std::string& n, LoadContext& ctx) { return template_for(n, ctx); });
    if (document.is_object() && document.contains("object") && !document.contains("objects")) {
        Template t;
        t.name = file.stem().string();
        t.file = name;
        t.object = document["object"];
        builder.build_template(t);
    } else {
        builder.build_scene(document, name);
    }
    return builder.errors;
}

}
