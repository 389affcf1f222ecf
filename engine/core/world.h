#pragma once
// The world: the scenes with their objects, and the frame loop that runs them.
//
// One thread runs the game. Each frame, in this order:
//   1. input: the frame's queued events (clicks, slider moves, typed text) reach their listeners;
//   2. time: the frame's duration, clamped to maximum_delta, times the time scale;
//   3. fixed ticks at the physics rate (at most max_fixed_steps): each component's
//      fixed_update, then the systems' fixed step (physics and its events); each tick
//      sees the keys as they were fed for its time into the frame (Keyboard);
//   4. start steps that are due, then every active component's update, in creation order;
//   5. repeating calls that are due, then routines whose waits ended;
//   6. end of frame: destroys that are due, a requested scene change, the systems'
//      end of frame (the preference store commits, rendering).
// Within one scene load every wake runs before any start. Objects made at run time
// wake and enable at once and start before their first frame tick.
#include "engine/core/gamepad.h"
#include "engine/core/keyboard.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace av {

class PreferenceStore;
class WorkerPool;

// A loaded scene: its root objects, in order.
class Scene {
public:
    std::string name;
    const OwnedList<GameObject>& roots() const { return m_roots; }

private:
    friend class World;
    friend class GameObject;
    OwnedList<GameObject> m_roots;
};

// A platform service that takes part in the frame (physics, audio, rendering).
class System {
public:
    virtual ~System() = default;
    virtual void begin_frame(float /*scaled_delta*/) {}
    virtual void fixed_step(float /*fixed_delta*/) {}
    virtual void end_frame() {}
    virtual void object_destroyed(GameObject&) {}
    virtual void object_activation_changed(GameObject&) {}
    // Components' updates are about to run on several threads at once: whatever the
    // system builds lazily for their queries is built now, so that they only read.
    virtual void before_concurrent_updates() {}
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& current();
    static bool exists();

    // Runs one frame of real duration seconds (before clamping and scaling).
    void frame(double seconds);

    Time& time() { return m_time; }
    Keyboard& keyboard() { return m_keyboard; }
    Gamepad& gamepad() { return m_gamepad; }

    // --- building ---
    Scene& active_scene() { return *m_scene; }
    Scene& persistent_scene() { return *m_persistent; }
    // An object that takes no hooks until bring_to_life; parent null puts it at the root of scene.
    GameObject& create_object(std::string name, GameObject* parent = nullptr, Scene* scene = nullptr);
    // Wakes and enables a built tree (every wake of the tree before the caller goes on).
    void bring_to_life(GameObject& root);
    // Replaces the active scene by a built one: the old scene's objects are destroyed
    // and the new one's are brought to life, all wakes before any start.
    void replace_scene(std::unique_ptr<Scene> scene);
    std::unique_ptr<Scene> make_scene(std::string name);
    // True while a scene change or the world's end destroys the old objects: what
    // they would tell each other on the way out (trigger leaves) is not sent.
    bool unloading() const { return m_unloading; }
    // Builds into a scene that is not active yet (scene loads, copies of templates).
    GameObject& create_object_in(Scene& scene, std::string name, GameObject* parent);
    // Moves a built root object from such a scene to the end of the active scene.
    GameObject& adopt_root(Scene& from, GameObject& root);

    // A scene change requested during the frame runs at its end.
    void request_end_of_frame(std::function<void()> action);

    // --- queries over live objects ---
    GameObject* find(std::string_view name) const;                  // active objects only
    GameObject* find_with_tag(std::string_view tag) const;          // first active
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    template <class F> void for_each_object(F&& f) const;          // every live object, scene order
    template <class T> T* find_component() const;                   // first on an active object

    void destroy(GameObject& object, float delay = 0.0f);
    void keep_across_loads(GameObject& object);

    // --- input events: run at step 1 of the next frame ---
    void queue_input(std::function<void()> event);

    // --- moves of watched objects (Transform::watch_moves) ---
    void note_moved(GameObject& object); // from any thread
    // The objects listed since the last take, into `moved` (its old contents dropped),
    // in no particular order and some more than once. The physics takes them at each
    // step; others who keep world poses compare Transform::world_stamp() instead.
    void take_moved(std::vector<ObjectId>& moved);

    // --- threads ---
    // The threads, the frame's own included, over which the updates of a class that
    // declares them concurrent (HookConcurrentUpdate) run: each run of such components
    // next to each other in the update order is shared out, and their log lines and
    // failures are written afterwards in that order, so that the game is the same at
    // every thread count. One by default.
    void set_threads(int threads);
    int threads() const;
    // For systems: work(i) for each i in [0, count) over the same threads, returning
    // once all are done. The work on an item must not depend on the others. Given
    // `alongside`, the calling thread does that meanwhile (see WorkerPool::run): it
    // must not touch what the items read or write.
    void share_out(std::size_t count, const std::function<void(std::size_t)>& work,
                   const std::function<void()>& alongside = {});

    // --- systems ---
    void add_system(System& system);
    void remove_system(System& system);
    PreferenceStore& preferences() const; // fails when the game runs without one
    bool has_preferences() const { return m_preferences != nullptr; }

    // The player asked to leave the game: the window (or the headless runner) ends
    // the run after this frame.
    void request_quit() { m_quit_requested = true; }
    bool quit_requested() const { return m_quit_requested; }
    void set_preferences(PreferenceStore* store) { m_preferences = store; }

    // Runs a hook under the engine's catch: a failure is logged as
    // "Class.step failed: reason (object path)" and the game goes on.
    template <class F> static bool guarded(const Component& component, const char* step, F&& f);
    static void report_failure(const Component& component, const char* step, const char* reason);

    // --- used by GameObject and Component ---
    void on_component_added(Component& component);
    void on_active_changed(GameObject& object);
    void on_enabled_changed(Component& component);
    void start_routine(Component& owner, const char* name, Routine routine);
    void stop_routines(const Component& owner);
    void add_repeating(Component& owner, const char* name, void (Component::*method)(), float delay, float interval);
    void cancel_repeating(const Component& owner);

    std::size_t routine_count() const;

private:
    struct RunningRoutine;
    struct Repeating;
    struct DueDestroy;

    void propagate_activation(GameObject& object, bool parent_active);
    void awaken(Component& c);
    void bury();
    void enable_component(Component& c);
    void disable_component(Component& c);
    void destroy_now(GameObject& object);
    void release_tree(GameObject& object);
    void run_fixed_ticks(double scaled_step);
    void run_starts_and_updates();
    std::size_t run_concurrent_updates(std::size_t from);
    std::size_t concurrent_run_end(std::size_t from);
    void run_repeating();
    void run_routines();
    void run_end_of_frame();
    void destroy_due();
    void resume(RunningRoutine& r);
    void compact_tick_lists();

    Time m_time;
    Keyboard m_keyboard;
    Gamepad m_gamepad;
    std::unique_ptr<Scene> m_scene;
    std::unique_ptr<Scene> m_persistent;
    std::vector<Component*> m_updaters;
    std::unique_ptr<WorkerPool> m_pool;
    struct Outcome { // what one concurrent update left to write: its log lines, then its failure
        std::vector<std::string> lines;
        std::string failure;
        bool failed = false;
    };
    std::vector<Outcome> m_outcomes; // of the run of concurrent updates, left clean
    // Where each run of concurrent updates ends, as of a version of m_updaters.
    std::vector<std::pair<std::size_t, std::size_t>> m_run_ends;
    std::uint64_t m_updaters_version = 0, m_run_ends_version = 0;
    std::mutex m_moved_lock;
    std::vector<ObjectId> m_moved;
    std::vector<Component*> m_fixed_updaters;
    std::vector<Component*> m_pending_starts;
    bool m_tick_lists_dirty = false;
    std::vector<std::unique_ptr<RunningRoutine>> m_routines;
    std::vector<Repeating> m_repeating;
    // When each of m_repeating fires next, side by side for the frame's walk over
    // them; infinite once cancelled, until the cancelled ones are taken out.
    std::vector<double> m_repeating_due;
    bool m_repeating_cancelled = false;
    std::vector<DueDestroy> m_destroys;
    std::vector<std::unique_ptr<GameObject>> m_graveyard;
    std::vector<std::function<void()>> m_input_events;
    std::vector<std::function<void()>> m_end_of_frame;
    std::vector<System*> m_systems;
    PreferenceStore* m_preferences = nullptr;
    bool m_unloading = false;
    bool m_quit_requested = false;
    double m_fixed_accumulator = 0.0;
};

inline World& world() { return World::current(); }
inline const Time& time() { return World::current().time(); }
inline const Keyboard& keyboard() { return World::current().keyboard(); }
inline const Gamepad& gamepad() { return World::current().gamepad(); }
inline PreferenceStore& preferences() { return World::current().preferences(); }

template <class F> bool World::guarded(const Component& component, const char* step, F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        report_failure(component, step, e.what());
    }
    return false;
}

template <class F> void World::for_each_object(F&& f) const
{
    auto walk = [&](auto& self, GameObject& o) -> void {
        f(o);
        for (auto& child : o.children())
            self(self, *child);
    };
    for (Scene* s : {m_scene.get(), m_persistent.get()})
        for (auto& root : s->roots())
            if (root->alive())
                walk(walk, *root);
}

template <class T> T* World::find_component() const
{
    T* found = nullptr;
    for_each_object([&](GameObject& o) {
        if (!found && o.active_in_hierarchy())
            found = o.get_component<T>();
    });
    return found;
}

}
