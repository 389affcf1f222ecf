#pragma once
// The object model: scene objects with a transform and components, and the
// component base with its fixed set of hooks.
#include "engine/core/handle.h"
#include "engine/core/interned_string.h"
#include "engine/core/owned_list.h"
#include "engine/core/record_pool.h"
#include "engine/math/math.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace av {

class Collider;
struct Collision;
class Component;
class GameObject;
class Routine;
class Scene;

enum class Space { Self, World };

// Position, orientation and scale relative to the parent object, behind setters.
// The setters refuse a pose that comes out infinite or NaN (a division by a zero
// scale, a runaway value), with a log line, and keep the pose the object had: one
// such number would spread to everything under the object and into the physics.
//
// An object with children keeps its world matrix and rotation, computed from the
// parent chain when first asked for after the object or an ancestor changed: a
// change marks the object and everything under it stale (stopping where it already
// is: what lies under a stale object is stale too), and a read brings the object and
// its stale ancestors up to date. A leaf's world values take one step from its
// parent's, so it keeps none (most objects are leaves: a town's meshes, a car's
// parts). A value set to what it already holds, bit for bit, changes nothing.
// world_stamp() tells those who keep something built from a world pose (the
// physics, the renderer) whether it moved since they looked.
class Transform {
public:
    Transform() = default;
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& game_object() const;
    Transform* parent() const;

    const Vec3& local_position() const { return m_local_position; }
    const Quat& local_rotation() const { return m_local_rotation; }
    const Vec3& local_scale() const { return m_local_scale; }
    // Inline: a car sets its own pose and its wheels' every frame.
    void set_local_position(const Vec3& position) { set_local(m_local_position, position, "position"); }
    void set_local_rotation(const Quat& rotation) { set_local(m_local_rotation, rotation, "rotation"); }
    void set_local_scale(const Vec3& scale) { set_local(m_local_scale, scale, "scale"); }

    Vec3 position() const;
    // position()'s value for a reader that takes it once after each move of the
    // object's parent (a car's sensor, ahead of the car's rays): under a root whose
    // world matrix is out of date, worked out from the root's pose without building
    // and keeping the matrix. Only a zero may come out with the other sign, which no
    // comparison tells apart.
    Vec3 position_once() const;
    void set_position(const Vec3& world_position);
    Quat rotation() const;
    void set_rotation(const Quat& world_rotation);
    void set_position_and_rotation(const Vec3& world_position, const Quat& world_rotation);
    Vec3 euler_angles() const { return to_euler(rotation()); }
    void set_euler_angles(const Vec3& degrees) { set_rotation(euler(degrees)); }
    Vec3 local_euler_angles() const { return to_euler(m_local_rotation); }
    void set_local_euler_angles(const Vec3& degrees) { set_local_rotation(euler(degrees)); }
    Vec3 lossy_scale() const;

    Vec3 forward() const { return rotation() * world_forward; }
    Vec3 right() const { return rotation() * world_right; }
    Vec3 up() const { return rotation() * world_up; }

    // Moves along the object's own axes (Space::Self) or the world's.
    void translate(const Vec3& delta, Space space = Space::Self);
    // Turns by Euler angles (z, x, then y) about the object's own axes or the world's.
    void rotate(const Vec3& euler_degrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);

    Mat4 local_to_world() const;
    Vec3 transform_point(const Vec3& local_point) const;
    Vec3 inverse_transform_point(const Vec3& world_point) const;
    Vec3 transform_direction(const Vec3& local_direction) const { return rotation() * local_direction; }

    // A number that changes whenever the world pose or scale changed since it was
    // last read: equal to what a reader kept, nothing moved. Read on the game's thread.
    std::uint32_t world_stamp() const { return m_stale ? fresh_stamp() : m_stamp; }
    // While watched (by as many watchers as turned it on), an object whose world pose
    // starts to change after it was read is listed for World::take_moved(): so the
    // physics learns which of its static colliders moved without looking at each.
    void watch_moves(bool on);

    // While updates run on several threads (the world says so around them), a stale
    // object's world values are computed for each reader and not kept: no two threads
    // write the same object.
    static void set_concurrent_reads(bool on) { s_concurrent_reads = on; }

private:
    friend class GameObject;
    // A value set to what it holds, bit for bit, changes nothing; one that is not
    // finite is refused with a log line.
    template <class T> void set_local(T& field, const T& value, const char* what)
    {
        if (std::memcmp(&field, &value, sizeof(T)) == 0)
            return;
        if (!is_finite(value)) {
            refuse(what);
            return;
        }
        field = value;
        if (!m_stale)
            mark_stale();
    }
    void refuse(const char* what) const;
    std::uint32_t fresh_stamp() const;
    void mark_stale();
    bool keeps_values() const;
    void refresh() const;
    Mat4 computed_matrix() const;
    Quat computed_rotation() const;
    Quat child_rotation() const;

    Vec3 m_local_position{0.0f};
    Quat m_local_rotation = identity_rotation;
    Vec3 m_local_scale{1.0f};
    // The world values as last computed (see object.cpp's kept values), made for
    // objects with children as they are first read: their number, 0 for none, and in
    // the top bit whether they are valid. In this order the fields end at the 51st
    // byte, and the object's next field takes the 52nd.
    mutable std::uint32_t m_kept = 0;
    mutable std::uint32_t m_stamp = 0;
    std::uint16_t m_watchers = 0;
    // Moved since the stamp was last read. A stale object's descendants are all stale,
    // and its kept values are not valid; reading the stamp alone computes nothing.
    mutable bool m_stale = true;
    static inline bool s_concurrent_reads = false;
};

// Which hooks a component class overrides; the engine ticks a component only for
// the hooks its class defines.
enum Hook : unsigned {
    HookUpdate = 1u << 0,
    HookFixedUpdate = 1u << 1,
    // The class's update may run on several threads at once for its components (see
    // World::set_threads): it changes nothing outside its own object's tree and reads
    // nothing that another of its updates changes. The class says so by a member
    // `static constexpr bool concurrent_update = true;`.
    HookConcurrentUpdate = 1u << 2,
};

class GameObject {
public:
    AV_POOLED_ALLOCATION
    explicit GameObject(InternedString name = "GameObject");
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    static const char* type_name() { return "GameObject"; }

    InternedString name;
    InternedString tag = "Untagged";
    // The layer in the byte after the transform's fields: a scene object's record is
    // 112 bytes, and a town has tens of thousands of them.
    [[no_unique_address]] Transform transform;
    std::uint8_t layer = 0; // 0 to 31

    ObjectId id() const { return m_id; }
    bool active_self() const { return m_active_self; }
    bool active_in_hierarchy() const { return m_active_in_hierarchy; }
    void set_active(bool active);
    bool compare_tag(std::string_view t) const { return tag == t; }

    GameObject* parent() const { return m_up & scene_bit ? nullptr : reinterpret_cast<GameObject*>(m_up); }
    void set_parent(GameObject* new_parent, bool keep_world_transform = true);
    std::size_t child_count() const { return m_children.size(); }
    GameObject& child(std::size_t index) const;
    const OwnedList<GameObject>& children() const { return m_children; }
    GameObject& root();
    Scene* scene() const; // the root's
    // Names from the root down, joined by '/': how the log and the dump name objects.
    std::string path() const;
    bool is_ancestor_of(const GameObject& other) const;

    template <class T> T* get_component() const;
    template <class T> T* get_component_in_parent() const;   // own object, then ancestors
    template <class T> T* get_component_in_children(bool include_inactive = false) const;
    template <class T> std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    template <class T, class... Args> T& add_component(Args&&... args);
    Component& add_component(std::unique_ptr<Component> component);
    // Room for so many components and children in all, for a builder that knows
    // them before it adds them: lists of their size, without a doubling's slack.
    void reserve(std::size_t components, std::size_t children)
    {
        m_components.reserve(components);
        m_children.reserve(children);
    }
    const OwnedList<Component>& components() const { return m_components; }

    // The world keeps objects that exist but have not been brought to life yet (while
    // a scene or a copy is being built): they take no hooks until then.
    bool alive() const { return m_alive; }
    bool destroy_requested() const { return m_destroy_requested; }

private:
    friend class World;
    friend class Transform;
    template <class F> void for_each_in_children(bool include_inactive, F&& f) const;
    void link_to_parent(GameObject* parent) { m_up = reinterpret_cast<std::uintptr_t>(parent); }
    void link_to_scene(Scene* scene) { m_up = reinterpret_cast<std::uintptr_t>(scene) | scene_bit; }

    // In this order the record has no holes: a town has tens of thousands.
    bool m_active_self = true;
    bool m_active_in_hierarchy = false;
    bool m_alive = false;
    bool m_destroy_requested = false;
    ObjectId m_id;
    // A child's parent or, for a root, its scene, told apart by the lowest bit (set for
    // a scene; both records are aligned to 8): an object needs only one of the two.
    static constexpr std::uintptr_t scene_bit = 1;
    std::uintptr_t m_up = 0;
    OwnedList<GameObject> m_children;
    OwnedList<Component> m_components;
};

namespace object_table {
// The table's pages of slots, as every use of a reference reads them: inline, a few
// instructions where a call took several times that.
inline constexpr std::uint32_t page_bits = 12;
inline constexpr std::uint32_t page_size = 1u << page_bits;
struct Pages {
    GameObject** const* pages = nullptr;
    std::uint32_t used = 0; // slots handed out so far
};
extern constinit Pages pages;

inline GameObject* lookup(ObjectId id)
{
    if (id.slot >= pages.used)
        return nullptr;
    GameObject* o = pages.pages[id.slot >> page_bits][id.slot & (page_size - 1)];
    return o && o->id().generation == id.generation ? o : nullptr;
}
}

// A transform is always its object's member, at the same place in it.
inline GameObject& Transform::game_object() const
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t at = offsetof(GameObject, transform);
#pragma GCC diagnostic pop
    return *reinterpret_cast<GameObject*>(const_cast<char*>(reinterpret_cast<const char*>(this)) - at);
}

// A root's world pose is its own, read inline: a car's frame asks for it some ten
// times.
inline Vec3 Transform::position() const
{
    const GameObject* p = game_object().parent();
    return p ? p->transform.transform_point(m_local_position) : m_local_position;
}

inline Quat Transform::rotation() const { return game_object().parent() ? child_rotation() : m_local_rotation; }

// And a root's world pose is set as its own.
inline void Transform::set_position(const Vec3& world_position)
{
    const GameObject* p = game_object().parent();
    set_local_position(p ? p->transform.inverse_transform_point(world_position) : world_position);
}

inline void Transform::set_rotation(const Quat& world_rotation)
{
    const GameObject* p = game_object().parent();
    set_local_rotation(glm::normalize(p ? glm::inverse(p->transform.rotation()) * world_rotation : world_rotation));
}

class Component {
public:
    AV_POOLED_ALLOCATION
    virtual ~Component() = default;
    virtual const char* class_name() const = 0;
    virtual unsigned hooks() const { return 0; }
    static const char* type_name() { return "Component"; }

    GameObject& game_object() const { return *m_object; }
    Transform& transform() const { return m_object->transform; }

    bool enabled() const { return m_enabled; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const { return m_active_enabled; }

    // Hooks, called by the engine in the order of the frame.
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixed_update() {}
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_destroy() {}

    // Starts a timed routine owned by this component; its first step runs now.
    void start_routine(const char* name, Routine routine);
    void stop_all_routines();
    // Calls method after delay and then every interval seconds of scaled time while
    // the object exists.
    template <class C> void invoke_repeating(const char* name, void (C::*method)(), float delay, float interval);
    void cancel_invokes();

    bool awoken() const { return m_awoken; }
    bool started() const { return m_started; }

private:
    friend class GameObject;
    friend class World;
    void invoke_repeating_fn(const char* name, void (Component::*method)(), float delay, float interval);
    GameObject* m_object = nullptr;
    // Flags written on the game's thread only, in one byte: with m_timed the record's
    // data end at its eighteenth byte, and a class's own first int or enum takes the
    // room up to the next pointer (a mesh filter, a town's objects by the thousand,
    // fits an allocation of 48 bytes and not 64).
    bool m_enabled : 1 = true;
    bool m_awoken : 1 = false;
    bool m_started : 1 = false;
    bool m_active_enabled : 1 = false; // enabled on an active object: on_enable delivered, on_disable not yet
    // It has started a routine or a repeating call: only then are the world's lists of
    // them searched for its own when it stops or goes (a town's objects by the
    // thousand, each searching every car's calls, made unloading quadratic). A byte of
    // its own: a component's concurrent update may start a routine.
    bool m_timed = false;
};

template <class T> unsigned hooks_of()
{
    unsigned mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>)
        mask |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>)
        mask |= HookFixedUpdate;
    if constexpr (requires { T::concurrent_update; })
        if constexpr (T::concurrent_update)
            mask |= HookConcurrentUpdate;
    return mask;
}

// Declares a component class's name and the hooks it defines.
#define AV_COMPONENT(Type)                                                   \
public:                                                                      \
    static const char* type_name() { return #Type; }                         \
    const char* class_name() const override { return #Type; }                \
    unsigned hooks() const override { return ::av::hooks_of<Type>(); }

template <class T> ObjectId Ref<T>::owner_id(T* target)
{
    if constexpr (std::is_base_of_v<GameObject, T>)
        return target->id();
    else
        return target->game_object().id();
}

template <class T> T* GameObject::get_component() const
{
    for (auto& c : m_components) {
        if constexpr (std::is_final_v<T>) {
            // A final class is known by its type alone: a dynamic_cast that fails walks
            // the class tree, and most components asked for are not there.
            const Component& component = *c;
            if (typeid(component) == typeid(T))
                return static_cast<T*>(c.get());
        } else if (auto* t = dynamic_cast<T*>(c.get())) {
            return t;
        }
    }
    return nullptr;
}

template <class T> T* GameObject::get_component_in_parent() const
{
    for (const GameObject* o = this; o; o = o->parent())
        if (T* t = o->get_component<T>())
            return t;
    return nullptr;
}

template <class F> void GameObject::for_each_in_children(bool include_inactive, F&& f) const
{
    if (!include_inactive && !m_active_in_hierarchy && m_alive)
        return;
    f(*this);
    for (auto& child : m_children)
        child->for_each_in_children(include_inactive, f);
}

template <class T> T* GameObject::get_component_in_children(bool include_inactive) const
{
    T* found = nullptr;
    for_each_in_children(include_inactive, [&](const GameObject& o) {
        if (!found)
            found = o.get_component<T>();
    });
    return found;
}

template <class T> std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const
{
    std::vector<T*> found;
    for_each_in_children(include_inactive, [&](const GameObject& o) {
        for (auto& c : o.m_components)
            if (auto* t = dynamic_cast<T*>(c.get()))
                found.push_back(t);
    });
    return found;
}

template <class T, class... Args> T& GameObject::add_component(Args&&... args)
{
    return static_cast<T&>(add_component(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class C> void Component::invoke_repeating(const char* name, void (C::*method)(), float delay, float interval)
{
    static_assert(std::is_base_of_v<Component, C>);
    // Called on this component alone, whose class is C: the member as the base's is
    // the same call, and the world keeps it without a wrapper of its own.
    invoke_repeating_fn(name, static_cast<void (Component::*)()>(method), delay, interval);
}

}
