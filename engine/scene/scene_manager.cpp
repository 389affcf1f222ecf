/*
 * Finds scenes and templates by name, builds them with SceneBuilder and puts a finished scene in
 * place of the running one. load does its work at the end of the frame and load_now at once, while
 * load_async parses on a worker thread and lets end_frame move the first waiting load through its
 * stages. Each route builds into a separate scene and calls replace_scene only when there are no
 * errors. Templates are parsed on first use and kept, together with the errors a trial copy gave.
 */
#include "engine/scene/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/scene/json_parse.h"
#include "engine/scene/scene_builder.h"

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace av {

namespace {

// The manager constructed last. A destructor clears this only if it still points to itself, so an
// older manager going away does not unset a newer one.
SceneManager* g_manager = nullptr;

// Thrown from Parse::reached to unwind the parser on the worker thread. It is not a
// std::exception, so the worker's handler for real failures does not take it for one.
struct ParseCancelled {};

}

// What the worker and the main thread share while a scene file is parsed.
struct SceneLoad::Parse {
    // Must be a power of two: CountingIterator finds the steps by masking with step - 1.
    static constexpr std::size_t step = 4096; // the parser reports in steps of this many bytes

    // Guards the members below while the worker runs. Once finished is set the worker writes
    // nothing more, and the main thread reads document and errors without the lock.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t allowance = 0; // bytes the worker may parse before it waits
    std::size_t parsed = 0;    // bytes parsed so far, in whole steps until the end
    // Kept at 1 or more, because the progress is divided by it.
    std::size_t total = 1;
    bool finished = false;
    bool cancelled = false;
    Json document;
    std::vector<LoadError> errors;

    // Called by the parser at every step; waits while the allowance is used up.
    void reached(std::size_t at)
    {
        std::unique_lock lock(mutex);
        parsed = at;
        // Wakes advance, which may be waiting for this very step, before the worker goes to sleep
        // itself.
        changed.notify_all();
        // The exact opposite of the test in advance, so the two never wait for each other. With an
        // allowance of 8192 the worker passes 4096 and stops at 8192; advance then sees parsed >=
        // allowance, raises the allowance and wakes it.
        changed.wait(lock, [&] { return cancelled || at < allowance; });
        if (cancelled)
            throw ParseCancelled{};
    }
};

namespace {

// Walks the text like a pointer and tells how far the parser has read.
struct CountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    const char* begin = nullptr;
    std::atomic<std::size_t>* counter = nullptr;
    SceneLoad::Parse* pace = nullptr;

    reference operator*() const { return *at; }
    CountingIterator& operator++()
    {
        ++at;
        // The mask is zero at 4096, 8192 and so on, while 5000 leaves 904. The mutex is thus taken
        // once per step and not for each character.
        if ((counter || pace) && ((at - begin) & (SceneLoad::Parse::step - 1)) == 0) {
            const auto n = static_cast<std::size_t>(at - begin);
            if (counter)
                counter->store(n, std::memory_order_relaxed);
            if (pace)
                pace->reached(n);
        }
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    // Only the position counts, so the end iterator needs no counter or pace.
    bool operator==(const CountingIterator& other) const { return at == other.at; }
};

// Maps the file name without its extension to the path, so "town.json" is found as "town". Folders
// below this one are not searched, and a folder that cannot be opened gives an empty map.
std::map<std::string, std::filesystem::path> scan(const std::filesystem::path& folder)
{
    std::map<std::string, std::filesystem::path> found;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            found[entry.path().stem().string()] = entry.path();
    return found;
}

// One log line, whatever the name holds: quoted, control characters escaped, cut short.
void log_unknown_scene(const std::string& name)
{
    // The cut is made in bytes and may split a UTF-8 character; the replace handler below then
    // writes a substitute where dump would otherwise throw.
    const std::string shown = name.size() > 80 ? name.substr(0, 80) + "..." : name;
    log::write("Scene " + Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace) +
               " is not one of the game's scenes; nothing is loaded");
}

// A file under the content root is shown as "content/scenes/town.json", wherever that root lies. A
// relative path that begins with ".." is outside it, and the path is then shown as it was given.
std::string display_name(const std::filesystem::path& file)
{
    std::error_code ec;
    auto relative = std::filesystem::relative(file, content_root(), ec);
    if (!ec && !relative.empty() && *relative.begin() != "..")
        return "content/" + relative.generic_string();
    return file.string();
}

}

namespace {

// The shared body of both ways to read. With a pace it can block at each step, so it must then run
// on the worker; the errors go to the caller's list.
bool read_json_paced(const std::filesystem::path& file, Json& out, std::vector<LoadError>& errors,
                     std::atomic<std::size_t>* bytes_parsed, SceneLoad::Parse* pace)
{
    const std::string name = display_name(file);
    // Binary mode keeps the bytes as they are in the file, so sizes and error positions count the
    // same bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back({name, "", "cannot read the file"});
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (pace) {
        // The size really read replaces the one load_async took from the file system, which may
        // have failed or changed since.
        std::lock_guard lock(pace->mutex);
        pace->total = std::max<std::size_t>(1, text.size());
    }
    CountingIterator first{text.data(), text.data(), bytes_parsed, pace};
    CountingIterator last{text.data() + text.size(), text.data(), nullptr, nullptr};
    if (auto problem = parse_json(first, last, out)) {
        std::string place = name;
        // Adds the position where there is one, as in "content/scenes/town.json:12:5".
        if (problem->byte != JsonProblem::nowhere) {
            auto [line, column] = line_and_column(text, problem->byte);
            place += ":" + std::to_string(line) + ":" + std::to_string(column);
        }
        errors.push_back({place, problem->pointer, problem->message});
        return false;
    }
    // The iterator reports whole steps only: for 10000 bytes it stops at 8192, and this brings the
    // count to the end.
    if (bytes_parsed)
        bytes_parsed->store(text.size());
    return true;
}

}

bool read_json_file(const std::filesystem::path& file, Json& out, std::vector<LoadError>& errors,
                    std::atomic<std::size_t>* bytes_parsed)
{
    // Without a pace nothing waits for an allowance, so this form can run on the main thread.
    return read_json_paced(file, out, errors, bytes_parsed, nullptr);
}

SceneLoad::~SceneLoad() { cancel(); }

// Can be called again, since each step checks whether there is anything left to do. The worker
// notices the flag at its next step, so the join waits at most for the parsing up to there or to
// the end.
void SceneLoad::cancel()
{
    if (m_parse) {
        // The lock is released before the join below: the worker needs the mutex to wake up and
        // see the flag.
        std::lock_guard lock(m_parse->mutex);
        m_parse->cancelled = true;
        m_parse->changed.notify_all();
    }
    if (m_worker.joinable())
        m_worker.join();
    // The builder goes first, because it holds a reference to the scene.
    m_builder.reset();
    m_scene.reset();
}

// The folders are scanned once, here; a file added later is not known by name.
SceneManager::SceneManager(World& world)
    : m_world(world), m_scenes(scan(content_root() / "scenes")), m_template_files(scan(content_root() / "templates"))
{
    g_manager = this;
    world.add_system(*this);
}

SceneManager::~SceneManager()
{
    m_world.remove_system(*this);
    // Cancelled one by one, because callers may still hold these loads and clearing the list would
    // not end them. Their builders refer to the world and call back into this manager.
    for (auto& op : m_loads)
        op->cancel();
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

// An unknown name is logged at once and nothing is queued. Otherwise the errors are logged when
// the work is done, and the running scene stays if there are any.
void SceneManager::load(const std::string& name)
{
    if (!known_scene(name))
        return;
    const std::filesystem::path file = m_scenes.at(name);
    // The name and the file are captured by copy, as the caller's string may be gone by the end of
    // the frame.
    m_world.request_end_of_frame([this, name, file] {
        Json document;
        std::vector<LoadError> errors;
        if (read_json_file(file, document, errors))
            errors = build_and_activate(document, name, display_name(file));
        for (auto& e : errors)
            log::write(e.text());
    });
}

bool SceneManager::known_scene(const std::string& name) const
{
    // Names are keys of the catalogue and nothing else: "../x", "/etc/x" and "" are
    // simply not among them.
    if (m_scenes.count(name))
        return true;
    log_unknown_scene(name);
    return false;
}

// Returns an operation in every case. For an unknown name it is already done and failed, and never
// joins m_loads.
std::shared_ptr<SceneLoad> SceneManager::load_async(const std::string& name)
{
    auto op = std::make_shared<SceneLoad>();
    op->m_name = name;
    if (!known_scene(name)) {
        op->m_stage = SceneLoad::Stage::Done;
        op->m_done = op->m_failed = true;
        op->m_progress = 1.0f;
        return op;
    }
    op->m_file = m_scenes.at(name);
    auto parse = std::make_shared<SceneLoad::Parse>();
    std::error_code ec;
    parse->total = std::max<std::uintmax_t>(1, std::filesystem::file_size(op->m_file, ec));
    // At least one whole step, since the parser reports no less than that; a budget of 0 still
    // moves forward.
    parse->allowance = std::max(async_budget.parse_bytes, SceneLoad::Parse::step);
    op->m_parse = parse;
    // The worker holds its own share of Parse and a copy of the path, and touches neither the
    // operation nor the manager. It fills a local document and hands it over under the lock at the
    // end.
    op->m_worker = std::thread([parse, file = op->m_file] {
        Json document;
        std::vector<LoadError> errors;
        try {
            read_json_paced(file, document, errors, nullptr, parse.get());
        } catch (const ParseCancelled&) {
            // Leaves finished unset: only cancel() brings this about, and it waits for the thread,
            // not for a result.
            return;
        } catch (const std::exception& e) {
            // An exception that left the thread function would end the program, so it becomes an
            // ordinary load error.
            errors.push_back({display_name(file), "", e.what()});
        }
        std::lock_guard lock(parse->mutex);
        parse->document = std::move(document);
        parse->errors = std::move(errors);
        parse->parsed = parse->total;
        parse->finished = true;
        parse->changed.notify_all();
    });
    // The worker is already running, but only the first load in the list gets more allowance; one
    // further back stops at the end of its first share.
    m_loads.push_back(op);
    return op;
}

namespace {

// Objects that one entry of "objects" or "children" makes, itself included.
std::size_t object_count(const Json& data)
{
    // An entry with two children, one of which has a child of its own, counts 1 + 1 + 2 = 4. A
    // template placement counts as 1 plus the children listed in the placement, however many
    // objects the template makes.
    std::size_t n = 1;
    if (data.is_object())
        if (auto it = data.find("children"); it != data.end() && it->is_array())
            for (const Json& child : *it)
                n += object_count(child);
    return n;
}

}

void SceneManager::finish(SceneLoad& op, const std::vector<LoadError>& errors)
{
    for (auto& e : errors)
        log::write(e.text());
    // Builder before scene, as it refers to the scene, and before the document, into which it
    // points.
    op.m_builder.reset();
    op.m_scene.reset();
    if (op.m_parse)
        op.m_parse->document = Json();
    op.m_stage = SceneLoad::Stage::Done;
    op.m_failed = !errors.empty();
    op.m_done = true;
    op.m_progress = 1.0f;
}

// One frame's share of a load's work, stage after stage.
void SceneManager::advance(SceneLoad& op)
{
    using Stage = SceneLoad::Stage;
    // The stages are separate ifs, so one that completes runs on into the next within the same
    // call, and one with work left sets the progress and returns. Parsing takes the progress to
    // 0.3, building to 0.75, fields to 0.9 and activation to 1.
    if (op.m_stage == Stage::Parsing) {
        SceneLoad::Parse& p = *op.m_parse;
        std::unique_lock lock(p.mutex);
        // The parser had the whole frame to use its allowance; wait for what is left.
        p.changed.wait(lock, [&] { return p.finished || p.parsed >= p.allowance; });
        if (!p.finished) {
            op.m_progress = 0.3f * static_cast<float>(p.parsed) / static_cast<float>(p.total);
            // Grants the next share, which the worker uses while the frame runs.
            p.allowance += std::max(async_budget.parse_bytes, SceneLoad::Parse::step);
            p.changed.notify_all();
            return;
        }
        lock.unlock();
        // The worker has nothing left to do but return, so this is a short wait.
        op.m_worker.join();
        if (!p.errors.empty())
            return finish(op, p.errors);
        op.m_scene = m_world.make_scene(op.m_name);
        op.m_builder = std::make_unique<SceneBuilder>(
            m_world, *op.m_scene, [this](const std::string& n, LoadContext& ctx) { return template_for(n, ctx); });
        op.m_builder->begin_scene(p.document, display_name(op.m_file));
        // begin_scene has already reported a document of the wrong shape. The size list is then
        // empty and no roots are left, so the load passes through building and fails with its
        // errors in the Fields stage.
        if (p.document.is_object())
            if (auto it = p.document.find("objects"); it != p.document.end() && it->is_array())
                for (const Json& root : *it)
                    op.m_root_sizes.push_back(object_count(root));
        for (std::size_t n : op.m_root_sizes)
            op.m_objects_total += n;
        op.m_stage = Stage::Building;
        op.m_progress = 0.3f;
    }
    if (op.m_stage == Stage::Building) {
        std::size_t spent = 0;
        // There is one size per entry of "objects", so with 10 entries and 7 left the next index
        // is 3.
        std::size_t next = op.m_root_sizes.size() - op.m_builder->roots_left();
        // The budget is tested before each root, and a root is built whole. With a budget of 50
        // and roots of 30, 40 and 10 objects, this frame builds two and spends 70. The lower limit
        // of 1 keeps a zero budget from stopping the load.
        while (spent < std::max<std::size_t>(async_budget.objects, 1) && op.m_builder->build_next_root()) {
            spent += op.m_root_sizes.at(next++);
        }
        op.m_objects_built += spent;
        if (op.m_builder->roots_left() > 0) {
            op.m_progress = 0.3f + 0.45f * static_cast<float>(op.m_objects_built) /
                                       static_cast<float>(std::max<std::size_t>(op.m_objects_total, 1));
            return;
        }
        // Counts components, not single fields. If it is 0, apply_fields returns true at once and
        // the division below is not reached.
        op.m_fields_total = op.m_builder->fields_left();
        op.m_stage = Stage::Fields;
        op.m_progress = 0.75f;
    }
    if (op.m_stage == Stage::Fields) {
        if (!op.m_builder->apply_fields(std::max<std::size_t>(async_budget.components, 1))) {
            const std::size_t read = op.m_fields_total - op.m_builder->fields_left();
            op.m_progress = 0.75f + 0.15f * static_cast<float>(read) / static_cast<float>(op.m_fields_total);
            return;
        }
        if (!op.m_builder->errors.empty()) {
            // Copied because finish destroys the builder, and the list inside it, before it looks
            // at the errors for the last time.
            const std::vector<LoadError> errors = op.m_builder->errors;
            return finish(op, errors);
        }
        op.m_stage = Stage::Ready;
        op.m_progress = 0.9f;
    }
    // Until the caller allows activation the load stays here at the head of the list, and later
    // loads wait behind it.
    if (op.m_stage == Stage::Ready && op.allow_scene_activation) {
        op.m_builder.reset();
        m_world.replace_scene(std::move(op.m_scene));
        finish(op, {});
    }
}

void SceneManager::end_frame()
{
    // The first load that is not done moves on; the others wait for it.
    if (m_loads.empty())
        return;
    // This share keeps the load alive through the call. Loads started meanwhile join at the back,
    // so the first entry is still this one when it is erased.
    std::shared_ptr<SceneLoad> op = m_loads.front();
    advance(*op);
    if (op->done())
        m_loads.erase(m_loads.begin());
}

// Tries the name in the catalogue first and as a file path second. The work is done before it
// returns, and the errors go back to the caller without being logged.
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
        if (std::error_code ec; !std::filesystem::is_regular_file(file, ec)) {
            std::string names;
            for (auto& [scene, path] : m_scenes)
                names += (names.empty() ? "" : ", ") + scene;
            return {{name_or_file, "", "neither a scene of the game nor a file (the game's scenes: " + names + ")"}};
        }
    }
    Json document;
    std::vector<LoadError> errors;
    if (!read_json_file(file, document, errors))
        return errors;
    return build_and_activate(document, name, display_name(file));
}

// An empty result means that the scene is now the running one. The builder is declared after the
// scene and so is destroyed before it.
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

// Each template is read once. One that failed stays in the catalogue with its errors, so each
// later use reports them again and returns null without reading the file. The context must have
// its errors list set.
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
        // Entered before the trial copy, so that a template that leads back to itself finds this
        // entry and does not start another trial without end. Its error list is still empty then,
        // and the loop is caught in copy_template.
        loaded = m_templates.emplace(name, std::move(t)).first;
        if (errors.empty()) {
            // The trial copy lives in a scene of its own, which is dropped at the end of this
            // block.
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
        // Added with the places they had in the template's file, not at the spot that refers to
        // the template.
        ctx.errors->insert(ctx.errors->end(), errors.begin(), errors.end());
        return nullptr;
    }
    return loaded->second.get();
}

// With a context the errors go to its list. Without one they collect in the local list and are
// logged here.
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

// The copy is built in a scratch scene, so that one that fails never shows up among the live
// objects.
GameObject& SceneManager::instantiate(const Template& t, const Vec3& position, const Quat& rotation)
{
    auto scratch = m_world.make_scene("");
    SceneBuilder builder(m_world, *scratch,
                         [this](const std::string& n, LoadContext& ctx) { return template_for(n, ctx); });
    GameObject* root = builder.build_template(t);
    if (!root || !builder.errors.empty())
        fail("template \"" + t.name + "\" cannot be copied: " +
             (builder.errors.empty() ? std::string("it is empty") : builder.errors.front().text()));
    // Placed before bring_to_life, so the copy starts out where the caller wants it. This replaces
    // the position and rotation written in the template.
    root->transform.set_local_position(position);
    root->transform.set_local_rotation(rotation);
    // Takes the root out of the scratch scene, which ends with this function.
    GameObject& copy = m_world.adopt_root(*scratch, *root);
    m_world.bring_to_life(copy);
    return copy;
}

// Builds the file without making it live. A document with "object" and no "objects" is taken for a
// template; anything else goes to build_scene, which reports a missing "objects".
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
        // The file's own name, so that a template which places itself is caught by the name check
        // in copy_template.
        t.name = file.stem().string();
        t.file = name;
        t.object = document["object"];
        // The template is local to this block, which is enough because build_template reads the
        // fields before it returns.
        builder.build_template(t);
    } else {
        builder.build_scene(document, name);
    }
    return builder.errors;
}

}
