/*
 * Turns parsed scene or template JSON into objects of a target scene in two passes. build_object
 * walks an entry and its children recursively, and an entry that names a template goes through
 * copy_template, which calls build_object again with a frame of its own. Components are created on
 * the way down, but their fields wait in m_pending until apply_fields reads them, when the objects
 * that paths may name exist. Problems are added to errors and building goes on with the next
 * entry, so one run can report many. For a scene the order is begin_scene, then build_next_root
 * until it returns false, then apply_fields.
 */
#include "engine/scene/scene_builder.h"
#include "engine/scene/registry.h"

#include <algorithm>
#include <array>

namespace av {

namespace {

// layer_from_name searches this table and read_common lists its names in the error text, so a new
// entry reaches both. The array size is written out and must grow with the list.
constexpr std::array<std::pair<const char*, int>, 6> layer_names{
    {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", ignore_raycast_layer}, {"Water", 4}, {"UI", 5},
     {"Traffic", 8}}};

// Reports each key outside the list, not just the first. The callers ignore the result and build
// on: the entry in errors is what makes the load fail.
bool check_keys(const Json& data, std::initializer_list<const char*> allowed, LoadContext& ctx, const char* what)
{
    bool ok = true;
    for (auto& item : data.items()) {
        const std::string& key = item.key();
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char* a) { return key == a; }) != allowed.end())
            continue;
        std::string names;
        for (const char* a : allowed)
            names += (names.empty() ? "" : ", ") + std::string(a);
        // The scope places the error at the offending key instead of at the object that holds it.
        LoadContext::Scope at(ctx, key);
        ctx.error(std::string("unknown key of ") + what + " (keys: " + names + ")");
        ok = false;
    }
    return ok;
}

// Counts the objects being built, each under the one before, for the time of a scope.
struct Descent {
    // Refers to the builder's own counter. The destructor takes the step back on every way out of
    // the scope, so an early return cannot leave the count too high.
    std::size_t& depth;
    explicit Descent(std::size_t& d) : depth(++d) {}
    ~Descent() { --depth; }
};

// Keeps empty parts, so that resolve can refuse them: "a//b" gives "a", "", "b", and "a/" gives
// "a", "". The result has at least one part even for an empty path, which lets resolve read
// parts[0] unchecked.
std::vector<std::string> split_path(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

}

// The match is exact, case included. The -1 lies outside the layer range 0 to 31, so read_common
// can treat it as no layer at all.
int layer_from_name(const std::string& name)
{
    for (auto& [n, layer] : layer_names)
        if (name == n)
            return layer;
    return -1;
}

// The world and the target are kept by reference and must outlive the builder.
SceneBuilder::SceneBuilder(World& world, Scene& target, TemplateLookup templates)
    : m_world(world), m_target(target), m_templates(std::move(templates))
{
}

// If begin_scene refuses the document in a new builder, m_scene_objects is still null: the loop
// ends at once and no fields are waiting, so only the errors remain.
void SceneBuilder::build_scene(const Json& document, const std::string& file)
{
    begin_scene(document, file);
    while (build_next_root()) {
    }
    apply_fields();
}

void SceneBuilder::begin_scene(const Json& document, const std::string& file)
{
    m_scene_ctx = LoadContext{};
    m_scene_ctx.file = file;
    m_scene_ctx.errors = &errors;
    LoadContext& ctx = m_scene_ctx;
    if (!document.is_object() || !document.contains("objects")) {
        ctx.expected("a scene: an object with \"objects\"", document);
        return;
    }
    check_keys(document, {"name", "objects", "description"}, ctx, "a scene");
    const Json& objects = document["objects"];
    ctx.pointer = "/objects";
    if (!objects.is_array()) {
        ctx.expected("an array of objects", objects);
        return;
    }
    // Frames live behind unique_ptr because m_scene_frame and the pending components hold plain
    // pointers to them, which must stay good while m_frames grows. This one has neither a template
    // root nor a root name, which marks it as a scene's frame.
    m_frames.push_back(std::make_unique<Frame>(Frame{file, {}, nullptr, {}}));
    m_scene_frame = m_frames.back().get();
    // Points into the caller's document, as the pending components will too; nothing is copied.
    m_scene_objects = &objects;
    m_next_root = 0;
}

bool SceneBuilder::build_next_root()
{
    if (!m_scene_objects || m_next_root >= m_scene_objects->size())
        return false;
    // The cursor moves before the build, so a bad entry is reported once and passed over. A true
    // result means that an entry was used up, not that an object came of it.
    const std::size_t i = m_next_root++;
    LoadContext::Scope item(m_scene_ctx, i);
    build_object((*m_scene_objects)[i], nullptr, *m_scene_frame, m_scene_ctx);
    return true;
}

// The placement given to copy_template is an empty object, so nothing of the template is
// overridden. The fields are read before returning, since the pending components point into
// t.object.
GameObject* SceneBuilder::build_template(const Template& t)
{
    LoadContext ctx;
    ctx.file = t.file;
    ctx.errors = &errors;
    m_frames.push_back(std::make_unique<Frame>(Frame{t.file, {}, nullptr, {}}));
    // The template given, not the catalogue's one of the same name: `avenida check`
    // builds template files from anywhere.
    GameObject* root = copy_template(t, Json::object(), nullptr, *m_frames.back(), ctx);
    apply_fields();
    return root;
}

// Returns null when the entry gives no object. The callers that walk a list ignore this and go on
// with the next entry, as the error is already recorded.
GameObject* SceneBuilder::build_object(const Json& data, GameObject* parent, Frame& frame, LoadContext& ctx)
{
    if (!data.is_object()) {
        ctx.expected("an object description", data);
        return nullptr;
    }
    // A placement adds no level by itself; the depth is checked when copy_template comes back here
    // with the template's own object.
    if (data.contains("template"))
        return place_template(data, parent, frame, ctx);
    // m_depth counts the objects above this one. With a limit of 100, an object with 99 above it
    // is built and raises the count to 100, and a child of it is refused.
    if (m_depth >= max_object_depth) {
        ctx.error("expected objects nested at most " + std::to_string(max_object_depth) +
                  " deep (templates included), found deeper");
        return nullptr;
    }
    Descent descent(m_depth);
    check_keys(data, {"name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"},
               ctx, "an object");
    std::string name = "GameObject";
    if (data.contains("name")) {
        LoadContext::Scope at(ctx, "name");
        if (data["name"].is_string() && !data["name"].get<std::string>().empty())
            name = data["name"].get<std::string>();
        else
            ctx.expected("a name (non-empty text)", data["name"]);
    }
    GameObject& o = m_world.create_object_in(m_target, name, parent);
    // Only root objects of a scene's frame are listed. copy_template sets template_root_name
    // before it builds, while template_root is still null, so the name is what keeps a copy's root
    // out of its own frame's list.
    if (!parent && !frame.template_root && frame.template_root_name.empty())
        frame.roots.push_back(&o);
    read_common(data, o, ctx, false);
    // A value that is not an array counts as 0 here; build_components or build_children reports it
    // below.
    const auto count = [&](const char* key) { return data.contains(key) && data[key].is_array() ? data[key].size() : 0; };
    o.reserve(count("components"), count("children"));
    if (data.contains("components")) {
        LoadContext::Scope at(ctx, "components");
        build_components(data["components"], o, frame, ctx);
    }
    if (data.contains("children")) {
        LoadContext::Scope at(ctx, "children");
        build_children(data["children"], o, frame, ctx);
    }
    return &o;
}

// "components" is not among the allowed keys: a placement can change the common values of the root
// and hang children under it, but not add components.
GameObject* SceneBuilder::place_template(const Json& data, GameObject* parent, Frame& frame, LoadContext& ctx)
{
    check_keys(data, {"template", "name", "tag", "layer", "active", "position", "rotation", "scale", "children"}, ctx,
               "a template placement");
    const Template* t = nullptr;
    {
        // The scope ends with this block, so errors found later in the placement are not reported
        // as if they lay under "template".
        LoadContext::Scope at(ctx, "template");
        if (!data["template"].is_string()) {
            ctx.expected("a template name", data["template"]);
            return nullptr;
        }
        t = m_templates(data["template"].get<std::string>(), ctx);
        // No error is added here, so the lookup must itself report why it found nothing.
        if (!t)
            return nullptr;
    }
    return copy_template(*t, data, parent, frame, ctx);
}

// Keeps two sides apart. What the template holds is built with its own frame and a context that
// names the template's file; what the placement adds uses the frame and context of the file that
// places it.
GameObject* SceneBuilder::copy_template(const Template& t, const Json& data, GameObject* parent, Frame& frame,
                                        LoadContext& ctx)
{
    // m_placing is the chain of templates now being built. If A places B and B places A, the chain
    // is A, B when A comes up again, and the copy is refused. Names are compared, not addresses,
    // because build_template may be given a template other than the one the lookup returns for
    // that name.
    if (std::find_if(m_placing.begin(), m_placing.end(), [&](const Template* p) { return p->name == t.name; }) !=
        m_placing.end()) {
        LoadContext::Scope at(ctx, "template");
        ctx.error("template \"" + t.name + "\" places itself");
        return nullptr;
    }
    m_placing.push_back(&t);
    m_frames.push_back(std::make_unique<Frame>());
    Frame& inner = *m_frames.back();
    inner.file = t.file;
    // Taken from the template itself, with the same default name as in build_object. If a
    // placement renames the root "Car" to "Taxi", the path "Car/Wheel" inside the template still
    // resolves.
    inner.template_root_name =
        t.object.is_object() && t.object.contains("name") && t.object["name"].is_string()
            ? t.object["name"].get<std::string>()
            : "GameObject";
    LoadContext tctx;
    tctx.file = t.file;
    tctx.pointer = "/object";
    tctx.errors = ctx.errors;
    GameObject* root = build_object(t.object, parent, inner, tctx);
    // Removed before the placement's children are built, so the same template may be placed again
    // beside this copy or under it; only a template within itself is refused.
    m_placing.pop_back();
    if (!root)
        return nullptr;
    inner.template_root = root;
    // The outer frame lists the copy's root as well. Its name is compared when paths are resolved,
    // so the placing file uses the name given in the placement.
    if (!parent && !frame.template_root && frame.template_root_name.empty())
        frame.roots.push_back(root);
    if (data.contains("name")) {
        LoadContext::Scope at(ctx, "name");
        if (data["name"].is_string() && !data["name"].get<std::string>().empty())
            root->name = data["name"].get<std::string>();
        else
            ctx.expected("a name (non-empty text)", data["name"]);
    }
    // Runs after the template's own values were set, so the placement's values win and the keys it
    // leaves out keep the template's.
    read_common(data, *root, ctx, true);
    if (data.contains("children")) {
        Descent descent(m_depth); // the children of the placed copy lie under its root
        LoadContext::Scope at(ctx, "children");
        build_children(data["children"], *root, frame, ctx);
    }
    return root;
}

// Reads the values that plain objects and placements share. A missing key leaves the object as it
// is, which is how a placement overrides only what it names.
bool SceneBuilder::read_common(const Json& data, GameObject& o, LoadContext& ctx, bool /*placement*/)
{
    const std::size_t before = errors.size();
    if (data.contains("tag")) {
        LoadContext::Scope at(ctx, "tag");
        if (data["tag"].is_string())
            o.tag = data["tag"].get<std::string>();
        else
            ctx.expected("a tag (text)", data["tag"]);
    }
    if (data.contains("layer")) {
        LoadContext::Scope at(ctx, "layer");
        const Json& l = data["layer"];
        int layer = -1;
        // The range is checked as long long before narrowing to int: 4294967297 would otherwise
        // become 1 and pass as a layer.
        if (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() < 32)
            layer = l.get<int>();
        else if (l.is_string())
            layer = layer_from_name(l.get<std::string>());
        if (layer < 0) {
            std::string names;
            for (auto& [n, number] : layer_names)
                names += std::string(", \"") + n + "\"";
            ctx.expected("a layer: 0 to 31" + names, l);
        }
        else
            o.layer = layer;
    }
    if (data.contains("active")) {
        LoadContext::Scope at(ctx, "active");
        bool active = true;
        Codec<bool>::read(data["active"], active, ctx);
        o.set_active(active);
    }
    if (data.contains("position")) {
        LoadContext::Scope at(ctx, "position");
        Vec3 position = o.transform.local_position();
        read_floats(data["position"], &position.x, 3, 0, Codec<Vec3>::expected(), ctx, extent_bound);
        o.transform.set_local_position(position);
    }
    if (data.contains("rotation")) {
        LoadContext::Scope at(ctx, "rotation");
        // Starts from zero, not from the current rotation: the data gives the whole rotation in
        // degrees, and it replaces the one from the template.
        Vec3 degrees{0.0f};
        Codec<Vec3>::read(data["rotation"], degrees, ctx);
        o.transform.set_local_rotation(euler(degrees));
    }
    if (data.contains("scale")) {
        LoadContext::Scope at(ctx, "scale");
        Vec3 scale = o.transform.local_scale();
        read_floats(data["scale"], &scale.x, 3, 0, Codec<Vec3>::expected(), ctx, extent_bound);
        o.transform.set_local_scale(scale);
    }
    return errors.size() == before;
}

void SceneBuilder::build_components(const Json& list, GameObject& o, Frame& frame, LoadContext& ctx)
{
    if (!list.is_array())
        return ctx.expected("an array of components", list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope at(ctx, i);
        const Json& c = list[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            ctx.expected("a component: an object with \"type\"", c);
            continue;
        }
        const std::string type = c["type"].get<std::string>();
        const ComponentInfo* info = registry::find(type);
        if (!info) {
            LoadContext::Scope t(ctx, "type");
            ctx.error("unknown component \"" + type + "\"");
            continue;
        }
        // The component joins its object now, with its fields unread. "enabled" is handled here as
        // well, which is why apply_fields skips that key and "type".
        Component& component = o.add_component(info->create());
        if (c.contains("enabled")) {
            LoadContext::Scope e(ctx, "enabled");
            bool enabled = true;
            Codec<bool>::read(c["enabled"], enabled, ctx);
            component.set_enabled(enabled);
        }
        // The file and pointer are copied because the context moves on, and that of a template
        // copy is gone before the fields are read. The component, the JSON entry and the frame are
        // plain pointers that must stay valid until then.
        m_pending.push_back({&component, info, &c, ctx.file, ctx.pointer, &frame});
    }
}

void SceneBuilder::build_children(const Json& list, GameObject& o, Frame& frame, LoadContext& ctx)
{
    if (!list.is_array())
        return ctx.expected("an array of objects", list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope at(ctx, i);
        build_object(list[i], &o, frame, ctx);
    }
}

// Follows a path such as "Car/Body/Wheel" one name at a time. A name that is missing or fits two
// objects at the same level is an error, and the result is null.
GameObject* SceneBuilder::resolve(const Frame& frame, const std::string& path, LoadContext& ctx) const
{
    const auto parts = split_path(path);
    auto problem = [&](const std::string& why) -> GameObject* {
        ctx.error("expected an object path, found " + Json(path).dump() + ": " + why);
        return nullptr;
    };
    if (std::any_of(parts.begin(), parts.end(), [](auto& p) { return p.empty(); }))
        return problem("a path has no empty names");
    GameObject* current = nullptr;
    if (frame.template_root) {
        // Compared with the name written in the template, not with the root's present name, which
        // a placement may have changed.
        if (parts[0] != frame.template_root_name)
            return problem("paths in this template start at its root \"" + frame.template_root_name + "\"");
        current = frame.template_root;
    } else {
        // The loop runs on after a match to find a second one, so that a doubtful path is refused
        // and not settled by order. Equal names do no harm while no path uses them.
        for (GameObject* r : frame.roots)
            if (r->name == parts[0]) {
                if (current)
                    return problem("two root objects are named \"" + parts[0] + "\"");
                current = r;
            }
        if (!current)
            return problem("no root object \"" + parts[0] + "\"");
    }
    // The first part chose the root, so a path of one name skips this loop and gives the root
    // itself.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        GameObject* next = nullptr;
        for (auto& child : current->children())
            if (child->name == parts[i]) {
                if (next)
                    return problem("two children of \"" + current->path() + "\" are named \"" + parts[i] + "\"");
                next = child.get();
            }
        if (!next)
            return problem("no object \"" + parts[i] + "\" under \"" + current->path() + "\"");
        current = next;
    }
    return current;
}

void SceneBuilder::apply_fields()
{
    while (!apply_fields(SIZE_MAX)) {
    }
}

// Goes on from m_next_field, where the last call stopped. With 5 components waiting and a count of
// 2, three calls leave the cursor at 2, 4 and 5, and only the third returns true.
bool SceneBuilder::apply_fields(std::size_t count)
{
    for (std::size_t n = 0; n < count && m_next_field < m_pending.size(); ++n) {
        PendingComponent p = m_pending[m_next_field++];
        LoadContext ctx;
        ctx.file = p.file;
        ctx.pointer = p.pointer;
        ctx.errors = &errors;
        Frame* frame = p.frame;
        // Both callbacks hold ctx by reference, so a path or template that cannot be found is
        // reported at the field being read. The frame is that of the file the component came from.
        ctx.resolve_object = [this, frame, &ctx](const std::string& path) { return resolve(*frame, path, ctx); };
        ctx.resolve_template = [this, &ctx](const std::string& name) { return m_templates(name, ctx); };
        for (auto& [key, value] : p.data->items()) {
            if (key == "type" || key == "enabled")
                continue;
            LoadContext::Scope at(ctx, key);
            const FieldInfo* field = p.info->field(key);
            if (!field) {
                std::string names;
                for (auto& f : p.info->fields)
                    names += (names.empty() ? "" : ", ") + f.name;
                ctx.error("unknown field of " + p.info->name + " (fields: " + (names.empty() ? "none" : names) + ")");
                continue;
            }
            field->read(*p.component, value, ctx);
        }
    }
    if (m_next_field < m_pending.size())
        return false;
    // The queue is emptied only when all of it is read, and the cursor goes back with it;
    // fields_left subtracts one from the other and would wrap around otherwise.
    m_pending.clear();
    m_next_field = 0;
    return true;
}

}
