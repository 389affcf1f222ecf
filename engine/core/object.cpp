#include "engine/core/object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <glm/gtc/matrix_transform.hpp>

namespace av {

// --- the object table ---
// In pages of a fixed size, so that a growing table neither moves its slots nor
// holds twice the room it needs, as a vector would while it doubles. A slot holds
// its object's address alone (the object keeps its own generation), and a free slot
// is listed with the generation its next object takes: a town's tens of thousands of
// objects take 8 bytes each here.
namespace object_table {
constinit Pages pages;

namespace {
struct Table {
    std::vector<std::unique_ptr<GameObject*[]>> owned;
    std::vector<GameObject**> pages; // owned's, as lookup() reads them
    std::vector<ObjectId> free;
    GameObject*& at(std::uint32_t slot) { return pages[slot >> page_bits][slot & (page_size - 1)]; }
};
// Never destroyed: objects may be looked up as the program's statics go.
Table& table()
{
    static Table* t = new Table;
    return *t;
}
}

ObjectId add(GameObject* object)
{
    Table& t = table();
    ObjectId id{pages.used, 1};
    if (!t.free.empty()) {
        id = t.free.back();
        t.free.pop_back();
    } else {
        if ((id.slot >> page_bits) == t.pages.size()) {
            t.owned.push_back(std::make_unique<GameObject*[]>(page_size));
            t.pages.push_back(t.owned.back().get());
            pages.pages = t.pages.data();
        }
        ++pages.used;
    }
    t.at(id.slot) = object;
    return id;
}

void remove(ObjectId id)
{
    if (lookup(id) == nullptr)
        return;
    table().at(id.slot) = nullptr;
    table().free.push_back({id.slot, id.generation + 1});
}
}

void fail_missing(const char* type_name) { fail(std::string("missing ") + type_name + " reference"); }

// --- Transform ---
void Transform::refuse(const char* what) const
{
    log::write("Transform: " + game_object().path() + ": a " + what + " that is not finite was refused");
}

Transform* Transform::parent() const { return game_object().parent() ? &game_object().parent()->transform : nullptr; }

// --- kept values ---
// The world values that objects with children keep, by number: a transform holds 4
// bytes for them instead of a pointer's 8. In pages of a fixed size that never
// move; numbers given back are handed out again. Taken and given back on the game's
// thread (never while updates run on several threads), read from any.
namespace {
struct Kept {
    Mat4 local_to_world;
    Quat rotation;
};
constexpr std::uint32_t kept_valid = 1u << 31;
constexpr std::uint32_t kept_page_bits = 10;
struct KeptValues {
    std::vector<std::unique_ptr<Kept[]>> owned;
    std::vector<Kept*> pages; // owned's, as kept() reads them
    std::vector<std::uint32_t> free;
    std::uint32_t used = 1; // number 0 is none
};
constinit Kept* const* kept_pages = nullptr;
// Never destroyed: objects may go as the program's statics do.
KeptValues& kept_values()
{
    static KeptValues* k = new KeptValues;
    return *k;
}
Kept& kept(std::uint32_t number)
{
    number &= ~kept_valid;
    return kept_pages[number >> kept_page_bits][number & ((1u << kept_page_bits) - 1)];
}
}

Transform::~Transform()
{
    if (m_kept)
        kept_values().free.push_back(m_kept & ~kept_valid);
}

void Transform::mark_stale()
{
    if (m_stale)
        return;
    m_stale = true;
    m_kept &= ~kept_valid;
    if (m_watchers)
        World::current().note_moved(game_object());
    for (auto& child : game_object().children())
        child->transform.mark_stale();
}

// The parent chain's matrices multiplied from the root down.
Mat4 Transform::computed_matrix() const
{
    const Mat4 m = glm::translate(Mat4(1.0f), m_local_position) * glm::mat4_cast(m_local_rotation) *
                   glm::scale(Mat4(1.0f), m_local_scale);
    const Transform* p = parent();
    return p ? p->local_to_world() * m : m;
}

Quat Transform::computed_rotation() const
{
    const Transform* p = parent();
    return p ? p->rotation() * m_local_rotation : m_local_rotation;
}

// Only an object with children keeps its world values, and none is kept while
// updates run on several threads.
bool Transform::keeps_values() const { return game_object().child_count() != 0 && !s_concurrent_reads; }

void Transform::refresh() const
{
    if (!m_kept) {
        KeptValues& k = kept_values();
        if (!k.free.empty()) {
            m_kept = k.free.back();
            k.free.pop_back();
        } else {
            if (k.used == kept_valid)
                fail("more objects keeping world values than there are numbers for");
            m_kept = k.used++;
            if ((m_kept >> kept_page_bits) == k.pages.size()) {
                k.owned.push_back(std::make_unique<Kept[]>(1u << kept_page_bits));
                k.pages.push_back(k.owned.back().get());
                kept_pages = k.pages.data();
            }
        }
    }
    Kept& values = kept(m_kept);
    values.local_to_world = computed_matrix(); // brings the ancestors up to date first
    values.rotation = computed_rotation();
    m_kept |= kept_valid;
    if (std::exchange(m_stale, false))
        ++m_stamp;
}

Mat4 Transform::local_to_world() const
{
    if (m_kept & kept_valid)
        return kept(m_kept).local_to_world;
    if (!keeps_values())
        return computed_matrix();
    refresh();
    return kept(m_kept).local_to_world;
}

Quat Transform::child_rotation() const
{
    if (m_kept & kept_valid)
        return kept(m_kept).rotation;
    if (!keeps_values())
        return computed_rotation();
    refresh();
    return kept(m_kept).rotation;
}

void Transform::watch_moves(bool on)
{
    if (on) {
        ++m_watchers;
        world_stamp(); // up to date, so that its next move is listed
    } else {
        --m_watchers;
    }
}

std::uint32_t Transform::fresh_stamp() const
{
    if (const Transform* p = parent())
        p->world_stamp(); // the ancestors up to date: their next change reaches this one
    m_stale = false;
    ++m_stamp;
    return m_stamp;
}

Vec3 Transform::position_once() const
{
    const Transform* p = parent();
    if (!p || p->parent() || (p->m_kept & kept_valid))
        return position();
    // The products and sums of the world matrix times the point, less the matrix's
    // own products with the zeros and ones of its translation and scale, which
    // change no value.
    const glm::mat3 r = glm::mat3_cast(p->m_local_rotation);
    const Vec3& s = p->m_local_scale;
    const Vec3& l = m_local_position;
    return (r[0] * s.x * l.x + r[1] * s.y * l.y) + (r[2] * s.z * l.z + p->m_local_position);
}

void Transform::set_position_and_rotation(const Vec3& world_position, const Quat& world_rotation)
{
    set_position(world_position);
    set_rotation(world_rotation);
}

Vec3 Transform::lossy_scale() const
{
    const Transform* p = parent();
    return p ? p->lossy_scale() * m_local_scale : m_local_scale;
}

void Transform::translate(const Vec3& delta, Space space)
{
    if (space == Space::Self)
        set_position(position() + rotation() * delta);
    else
        set_position(position() + delta);
}

void Transform::rotate(const Vec3& euler_degrees, Space space)
{
    const Quat turn = euler(euler_degrees);
    if (space == Space::Self)
        set_local_rotation(glm::normalize(m_local_rotation * turn));
    else
        set_rotation(turn * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space)
{
    const Quat turn = angle_axis(degrees, axis);
    if (space == Space::Self)
        set_local_rotation(glm::normalize(m_local_rotation * turn));
    else
        set_rotation(turn * rotation());
}

// The kept matrix is read where it lies, not copied out first.
Vec3 Transform::transform_point(const Vec3& local_point) const
{
    const Vec4 point(local_point, 1.0f);
    if (!(m_kept & kept_valid)) {
        if (!keeps_values())
            return Vec3(computed_matrix() * point);
        refresh();
    }
    return Vec3(kept(m_kept).local_to_world * point);
}

Vec3 Transform::inverse_transform_point(const Vec3& world_point) const
{
    return Vec3(glm::inverse(local_to_world()) * Vec4(world_point, 1.0f));
}

// --- GameObject ---
GameObject::GameObject(InternedString object_name) : name(object_name)
{
    m_id = object_table::add(this);
}

GameObject::~GameObject() { object_table::remove(m_id); }

void GameObject::set_active(bool active)
{
    if (m_active_self == active)
        return;
    m_active_self = active;
    if (m_alive)
        World::current().on_active_changed(*this);
}

GameObject& GameObject::child(std::size_t index) const
{
    if (index >= m_children.size())
        fail("child " + std::to_string(index) + " of an object with " + std::to_string(m_children.size()) +
             " children");
    return *m_children[index];
}

GameObject& GameObject::root()
{
    GameObject* o = this;
    while (GameObject* p = o->parent())
        o = p;
    return *o;
}

Scene* GameObject::scene() const
{
    const GameObject* o = this;
    while (const GameObject* p = o->parent())
        o = p;
    return o->m_up & scene_bit ? reinterpret_cast<Scene*>(o->m_up & ~scene_bit) : nullptr;
}

std::string GameObject::path() const
{
    return parent() ? parent()->path() + "/" + name : name.str();
}

bool GameObject::is_ancestor_of(const GameObject& other) const
{
    for (const GameObject* o = other.parent(); o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

static std::unique_ptr<GameObject> take_from(OwnedList<GameObject>& list, GameObject* object)
{
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == object; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    list.erase(it);
    return owned;
}

void GameObject::set_parent(GameObject* new_parent, bool keep_world_transform)
{
    GameObject* old_parent = parent();
    if (new_parent == old_parent || new_parent == this || (new_parent && is_ancestor_of(*new_parent)))
        return;
    const Vec3 world_position = transform.position();
    const Quat world_rotation = transform.rotation();
    Scene* const own_scene = scene();
    std::unique_ptr<GameObject> self =
        old_parent ? take_from(old_parent->m_children, this) : take_from(own_scene->m_roots, this);
    if (new_parent) {
        link_to_parent(new_parent);
        new_parent->m_children.push_back(std::move(self));
    } else {
        link_to_scene(own_scene);
        own_scene->m_roots.push_back(std::move(self));
    }
    transform.mark_stale();
    if (keep_world_transform)
        transform.set_position_and_rotation(world_position, world_rotation);
    if (m_alive)
        World::current().on_active_changed(*this);
}

Component& GameObject::add_component(std::unique_ptr<Component> component)
{
    component->m_object = this;
    Component& c = *component;
    m_components.push_back(std::move(component));
    if (m_alive)
        World::current().on_component_added(c);
    return c;
}

// --- Component ---
void Component::set_enabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (m_object->alive())
        World::current().on_enabled_changed(*this);
}

void Component::start_routine(const char* name, Routine routine)
{
    World::current().start_routine(*this, name, std::move(routine));
}

void Component::stop_all_routines() { World::current().stop_routines(*this); }

void Component::invoke_repeating_fn(const char* name, void (Component::*method)(), float delay, float interval)
{
    World::current().add_repeating(*this, name, method, delay, interval);
}

void Component::cancel_invokes() { World::current().cancel_repeating(*this); }

}
