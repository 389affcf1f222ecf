/*
 * Runs the game's objects: builds and wakes them, ticks them frame by frame and takes them down.
 * frame() is the centre: it feeds in queued input, advances the scaled clock, runs fixed ticks,
 * starts, updates, repeating calls and routines, and ends with the destructions and actions put
 * off until then. Waking enters a component in tick lists of bare pointers, so destruction only
 * parks an object in a graveyard, and bury() cleans those lists before the memory goes. Since
 * hooks may add to lists being walked, many loops go by index or over a list copied or moved out.
 */
#include "engine/core/world.h"
#include "engine/core/worker_pool.h"
#include "engine/core/log.h"
#include "engine/platform/preference_store.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace av {

namespace {
World* g_current = nullptr;
}

// A coroutine the world has taken over from its Routine. Marking it dead only stops further
// resumes; run_routines destroys the handle at the end of its pass, and not while the routine is
// still running, since it may have stopped itself.
struct World::RunningRoutine {
    Routine::Handle handle;
    Component* owner;
    const char* name;
    bool running = false;
    bool dead = false;
};

// Each car has one: kept in the list itself, with no wrapper around the call.
struct World::Repeating {
    Component* owner; // null once cancelled
    void (Component::*method)();
    const char* name;
    float interval;
};

// Holds an id and not a pointer, because the object may be gone by the time its turn comes.
struct World::DueDestroy {
    ObjectId id;
    double due;
};

World::World() : m_scene(make_scene("")), m_persistent(make_scene("DontDestroyOnLoad"))
{
    g_current = this;
}

World::~World()
{
    m_unloading = true;
    for (Scene* s : {m_scene.get(), m_persistent.get()}) {
        std::vector<GameObject*> roots;
        // destroy_now erases from m_roots, so the walk needs a list of its own.
        for (auto& r : s->m_roots)
            roots.push_back(r.get());
        for (GameObject* r : roots)
            destroy_now(*r);
    }
    bury();
    for (auto& r : m_routines)
        if (r->handle)
            r->handle.destroy();
    // Cleared only after the last hooks, which may still call current(). A world made later has
    // taken the pointer over and keeps it.
    if (g_current == this)
        g_current = nullptr;
}

World& World::current()
{
    if (!g_current)
        fail("no world is running");
    return *g_current;
}

bool World::exists() { return g_current != nullptr; }

std::unique_ptr<Scene> World::make_scene(std::string name)
{
    auto s = std::make_unique<Scene>();
    s->name = std::move(name);
    return s;
}

// --- building ---
GameObject& World::create_object(std::string name, GameObject* parent, Scene* scene)
{
    return create_object_in(scene ? *scene : *m_scene, std::move(name), parent);
}

// Only links the object into its parent or, without one, into the scene's roots; no hook runs
// here. The reference stays good when the owning list grows, since that moves the unique_ptr and
// not the object.
GameObject& World::create_object_in(Scene& scene, std::string name, GameObject* parent)
{
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject& o = *object;
    if (parent) {
        o.link_to_parent(parent);
        parent->m_children.push_back(std::move(object));
    } else {
        o.link_to_scene(&scene);
        scene.m_roots.push_back(std::move(object));
    }
    return o;
}

// Moves ownership of a root from a scene into the current one, without waking it; bring_to_life
// does that.
GameObject& World::adopt_root(Scene& from, GameObject& root)
{
    auto it = std::find_if(from.m_roots.begin(), from.m_roots.end(), [&](auto& p) { return p.get() == &root; });
    if (it == from.m_roots.end())
        fail("adopt_root: the object is not a root of that scene");
    std::unique_ptr<GameObject> owned = std::move(*it);
    from.m_roots.erase(it);
    root.link_to_scene(m_scene.get());
    m_scene->m_roots.push_back(std::move(owned));
    return root;
}

PreferenceStore& World::preferences() const
{
    if (!m_preferences)
        fail("the game runs without a preference store");
    return *m_preferences;
}

// The whole tree is marked alive before the first hook runs, so that an awake can, for instance,
// start a routine on a child, which start_routine refuses on an object not alive. Under an
// inactive parent nothing wakes yet.
void World::bring_to_life(GameObject& root)
{
    auto mark = [](auto& self, GameObject& o) -> void {
        o.m_alive = true;
        for (auto& c : o.m_children)
            self(self, *c);
    };
    mark(mark, root);
    propagate_activation(root, root.parent() ? root.parent()->m_active_in_hierarchy : true);
}

// The old scene is torn down and buried while it is still m_scene, so its last hooks see it in
// place; only then is the new one installed and woken. Persistent objects are not touched.
void World::replace_scene(std::unique_ptr<Scene> scene)
{
    std::vector<GameObject*> old_roots;
    for (auto& r : m_scene->m_roots)
        old_roots.push_back(r.get());
    m_unloading = true;
    for (GameObject* r : old_roots)
        destroy_now(*r);
    m_unloading = false;
    bury();
    m_scene = std::move(scene);
    // A copy, as an awake may create roots in this same scene and so grow the list.
    std::vector<GameObject*> roots;
    for (auto& r : m_scene->m_roots)
        roots.push_back(r.get());
    for (GameObject* r : roots)
        bring_to_life(*r);
    // Objects that a wake destroyed go before any of them starts.
    destroy_due();
}

void World::request_end_of_frame(std::function<void()> action) { m_end_of_frame.push_back(std::move(action)); }

// --- activation and the lifecycle hooks ---
void World::propagate_activation(GameObject& o, bool parent_active)
{
    // An object is active only if it and its parents are. Under an inactive parent, switching a
    // child on leaves this false, and the early return below runs no hook; the child wakes when
    // the parent does.
    const bool active = parent_active && o.m_active_self;
    if (active == o.m_active_in_hierarchy)
        return; // children follow their own set_active
    o.m_active_in_hierarchy = active;
    if (active) {
        // Hooks may add components; indexing handles those too, once.
        for (std::size_t i = 0; i < o.m_components.size() && o.m_active_in_hierarchy; ++i)
            awaken(*o.m_components[i]);
    } else {
        for (auto& c : o.m_components) {
            disable_component(*c);
            // Deactivation ends routines for good, while repeating calls go on: they are cancelled
            // when the object is destroyed.
            stop_routines(*c);
        }
    }
    for (System* s : m_systems)
        s->object_activation_changed(o);
    // Passes on the object's present state and not `active`, since a hook above may have switched
    // the object off again.
    for (std::size_t i = 0; i < o.m_children.size(); ++i)
        propagate_activation(*o.m_children[i], o.m_active_in_hierarchy);
}

// Runs awake once in a component's life, even if the component itself is disabled, then enables it
// if it should be. Tick lists follow the order of waking, and a component stays in them while
// disabled; the tick loops test for that.
void World::awaken(Component& c)
{
    if (!c.m_awoken) {
        // Set before the hook, so that an activation change inside awake cannot lead to a second
        // awake.
        c.m_awoken = true;
        if (c.hooks() & HookUpdate) {
            m_updaters.push_back(&c);
            ++m_updaters_version;
        }
        if (c.hooks() & HookFixedUpdate)
            m_fixed_updaters.push_back(&c);
        guarded(c, "awake", [&] { c.awake(); });
    }
    // Tested afresh after awake, which may have disabled the component, deactivated its object, or
    // already caused it to be enabled.
    if (c.m_enabled && c.game_object().m_active_in_hierarchy && !c.m_active_enabled)
        enable_component(c);
}

void World::enable_component(Component& c)
{
    c.m_active_enabled = true;
    guarded(c, "on_enable", [&] { c.on_enable(); });
    // A component switched off and on before its start is listed twice; run_starts_and_updates
    // passes over the second entry because m_started is set by then.
    if (!c.m_started)
        m_pending_starts.push_back(&c);
}

void World::disable_component(Component& c)
{
    // Keeps on_disable paired with an on_enable: a component that was never enabled, or is already
    // disabled, gets no call.
    if (!c.m_active_enabled)
        return;
    c.m_active_enabled = false;
    guarded(c, "on_disable", [&] { c.on_disable(); });
}

void World::on_component_added(Component& c)
{
    if (c.game_object().m_active_in_hierarchy)
        awaken(c);
}

void World::on_active_changed(GameObject& o)
{
    propagate_activation(o, o.parent() ? o.parent()->m_active_in_hierarchy : true);
}

// On an inactive object only the flag counts, and awaken reads it when the object becomes active.
// Disabling a component here, unlike deactivating its object, leaves its routines running.
void World::on_enabled_changed(Component& c)
{
    if (!c.game_object().m_active_in_hierarchy)
        return;
    if (c.m_enabled)
        enable_component(c);
    else
        disable_component(c);
}

void World::report_failure(const Component& c, const char* step, const char* reason)
{
    log::write(std::string(c.class_name()) + "." + step + " failed: " + reason + " (" + c.game_object().path() +
               ")");
}

// --- queries ---
GameObject* World::find(std::string_view name) const
{
    // The walk covers every object even after a match; the first active one in walk order is kept,
    // and null means there was none.
    GameObject* found = nullptr;
    for_each_object([&](GameObject& o) {
        if (!found && o.m_active_in_hierarchy && o.name == name)
            found = &o;
    });
    return found;
}

GameObject* World::find_with_tag(std::string_view tag) const
{
    GameObject* found = nullptr;
    for_each_object([&](GameObject& o) {
        if (!found && o.m_active_in_hierarchy && o.tag == tag)
            found = &o;
    });
    return found;
}

std::vector<GameObject*> World::find_all_with_tag(std::string_view tag) const
{
    std::vector<GameObject*> found;
    for_each_object([&](GameObject& o) {
        if (o.m_active_in_hierarchy && o.tag == tag)
            found.push_back(&o);
    });
    return found;
}

// --- destruction ---
void World::destroy(GameObject& object, float delay)
{
    // The request shows at once, but the object lives on until destroy_due finds it due at a
    // frame's end. The delay is scaled time, so a pause holds it; a negative one counts as zero.
    object.m_destroy_requested = true;
    m_destroys.push_back({object.id(), m_time.since_start + std::max(0.0f, delay)});
}

void World::keep_across_loads(GameObject& object)
{
    // The whole tree above the object moves along, since a scene owns its roots and a child cannot
    // leave its parent here.
    GameObject& root = object.root();
    if (root.scene() == m_persistent.get())
        return;
    auto& roots = root.scene()->m_roots;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == &root; });
    if (it == roots.end())
        return;
    std::unique_ptr<GameObject> owned = std::move(*it);
    roots.erase(it);
    root.link_to_scene(m_persistent.get());
    m_persistent->m_roots.push_back(std::move(owned));
}

// Takes a tree down at once: disabling, then on_destroy from parent to children, then removal from
// the systems and the id table. An object never brought to life skips the hooks.
void World::destroy_now(GameObject& object)
{
    // Hooks first, while the whole tree still exists.
    if (object.m_alive && object.m_active_in_hierarchy)
        propagate_activation(object, false);
    auto last_hooks = [&](auto& self, GameObject& o) -> void {
        for (auto& c : o.m_components) {
            stop_routines(*c);
            cancel_repeating(*c);
            // A component that never woke gets no on_destroy, just as it got no awake.
            if (c->m_awoken)
                guarded(*c, "on_destroy", [&] { c->on_destroy(); });
        }
        for (auto& child : o.m_children)
            self(self, *child);
    };
    if (object.m_alive)
        last_hooks(last_hooks, object);
    // After the hooks, so that on_destroy can still find the tree's objects by their ids.
    release_tree(object);
    // The memory goes once the tick lists no longer point into it (bury()).
    auto& list = object.parent() ? object.parent()->m_children : object.scene()->m_roots;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it != list.end()) {
        m_graveyard.push_back(std::move(*it));
        list.erase(it);
    }
    m_tick_lists_dirty = true;
}

void World::bury()
{
    // Must come before the graveyard is cleared: it asks each listed component for its object,
    // which has to be in memory still.
    compact_tick_lists();
    m_graveyard.clear();
}

void World::release_tree(GameObject& o)
{
    for (System* s : m_systems)
        s->object_destroyed(o);
    o.m_alive = false;
    object_table::remove(o.m_id);
    for (auto& child : o.m_children)
        release_tree(*child);
}

void World::compact_tick_lists()
{
    if (!m_tick_lists_dirty)
        return;
    m_tick_lists_dirty = false;
    auto gone = [](Component* c) { return !c || !c->game_object().alive(); };
    // Removing entries shifts the indices that concurrent_run_end has kept, so the version moves
    // on and those are found anew.
    if (std::erase_if(m_updaters, gone) != 0)
        ++m_updaters_version;
    std::erase_if(m_fixed_updaters, gone);
    std::erase_if(m_pending_starts, gone);
}

// --- routines and repeating calls ---
void World::start_routine(Component& owner, const char* name, Routine routine)
{
    // From here the handle is the world's to destroy, so the refusal below must do it by hand.
    Routine::Handle h = routine.release();
    if (!h)
        return;
    if (!owner.game_object().m_alive || !owner.game_object().m_active_in_hierarchy) {
        h.destroy();
        report_failure(owner, name, "the routine cannot start on an inactive object");
        return;
    }
    // Lets stop_routines and cancel_repeating return at once for a component that never had
    // either, without searching the lists.
    owner.m_timed = true;
    // Each record has its own allocation, so the reference that resume holds stays good when the
    // routine starts others and the list grows.
    m_routines.push_back(std::make_unique<RunningRoutine>(RunningRoutine{h, &owner, name}));
    resume(*m_routines.back());
}

// Runs the routine to its next wait or its end. An exception in it was stored by the promise, and
// is rethrown here only to read its message for the log. The final suspend keeps the coroutine's
// frame in place, so done() and the promise can be read after the end.
void World::resume(RunningRoutine& r)
{
    r.running = true;
    r.handle.resume();
    r.running = false;
    auto& promise = r.handle.promise();
    if (r.handle.done()) {
        if (promise.error) {
            try {
                std::rethrow_exception(promise.error);
            } catch (const std::exception& e) {
                report_failure(*r.owner, r.name, e.what());
            } catch (...) {
                report_failure(*r.owner, r.name, "unknown error");
            }
        }
        r.dead = true;
    }
}

void World::stop_routines(const Component& owner)
{
    if (!owner.m_timed)
        return;
    for (auto& r : m_routines)
        if (r->owner == &owner)
            r->dead = true;
}

std::size_t World::routine_count() const
{
    return std::count_if(m_routines.begin(), m_routines.end(), [](auto& r) { return !r->dead; });
}

void World::add_repeating(Component& owner, const char* name, void (Component::*method)(), float delay, float interval)
{
    owner.m_timed = true;
    m_repeating.push_back({&owner, method, name, interval});
    m_repeating_due.push_back(m_time.since_start + delay);
}

void World::cancel_repeating(const Component& owner)
{
    if (!owner.m_timed)
        return;
    for (std::size_t i = 0; i < m_repeating.size(); ++i)
        if (Repeating& r = m_repeating[i]; r.owner == &owner) {
            r.owner = nullptr;
            // An infinite due time stops run_repeating from firing the entry and so from reaching
            // the null owner, even when the call being made cancels itself. The entry stays until
            // that pass ends, so indices do not shift under it.
            m_repeating_due[i] = std::numeric_limits<double>::infinity();
            m_repeating_cancelled = true;
        }
}

void World::run_repeating()
{
    const double now = m_time.since_start + time_margin;
    for (std::size_t i = 0; i < m_repeating_due.size(); ++i) {
        // Long frames fire a call more than once, up to a bound, as its interval demands.
        for (int fired = 0; fired < 8 && now >= m_repeating_due[i]; ++fired) {
            const Repeating r = m_repeating[i]; // the call may add repeating calls and move the lists
            // Counted from the last due time and not from now, so calls do not drift. Due at 1.0
            // with an interval of 0.1, a frame reaching 1.25 fires for 1.0, 1.1 and 1.2 and leaves
            // 1.3. The floor of 1e-4 keeps the due time moving for a zero interval.
            m_repeating_due[i] += std::max(r.interval, 1e-4f);
            guarded(*r.owner, r.name, [&] { (r.owner->*r.method)(); });
        }
    }
    if (!std::exchange(m_repeating_cancelled, false))
        return;
    // Both lists are squeezed with the same index, since entry i of one belongs to entry i of the
    // other.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_repeating.size(); ++i)
        if (m_repeating[i].owner) {
            m_repeating[kept] = m_repeating[i];
            m_repeating_due[kept++] = m_repeating_due[i];
        }
    m_repeating.resize(kept);
    m_repeating_due.resize(kept);
}

void World::run_routines()
{
    const double now = m_time.since_start + time_margin;
    // A routine resumed here may start others, which join the end of the list and are reached in
    // this pass; their frame number makes them wait for the next frame.
    for (std::size_t i = 0; i < m_routines.size(); ++i) {
        RunningRoutine& r = *m_routines[i];
        if (r.dead || r.running)
            continue;
        auto& p = r.handle.promise();
        if (p.frame >= m_time.frame)
            continue; // a wait never ends in the frame in which it began
        bool ready = false;
        switch (p.wait) {
        case Routine::Wait::Seconds: ready = now >= p.until; break;
        case Routine::Wait::Frame: ready = true; break;
        case Routine::Wait::Operation: ready = !p.operation || p.operation->done(); break;
        case Routine::Wait::None: ready = true; break;
        }
        if (ready)
            resume(r);
    }
    std::erase_if(m_routines, [](auto& r) {
        if (!r->dead || r->running)
            return false;
        r->handle.destroy();
        return true;
    });
}

// --- the frame ---
void World::frame(double seconds)
{
    // 1. Input.
    auto events = std::move(m_input_events);
    m_input_events.clear();
    ++m_time.frame;
    for (auto& e : events)
        e();

    // 2. Time.
    // The clock adds up in double from the step as given, so that a fixed step adds up
    // as exactly as the step itself allows.
    const double step = std::min(std::max(seconds, 0.0), static_cast<double>(std::max(m_time.maximum_delta, 0.25f)));
    m_time.unscaled_delta = static_cast<float>(step);
    m_time.delta = static_cast<float>(step * m_time.scale);
    m_time.since_start += step * m_time.scale;
    for (System* s : m_systems)
        s->begin_frame(m_time.delta);

    // 3. Fixed ticks, each seeing the keys as they were at its middle; then every
    // key change of the frame.
    run_fixed_ticks(step * m_time.scale);
    m_keyboard.reach();

    // 4. Starts, then frame ticks.
    run_starts_and_updates();

    // 5. Repeating calls, then routines.
    run_repeating();
    run_routines();

    // 6. End of frame.
    run_end_of_frame();
    m_keyboard.end_frame();
}

// Spends scaled time in whole ticks and carries the rest over. With 0.005 s carried, a step of
// 0.05 and ticks of 0.02, two ticks run and 0.015 s stays.
void World::run_fixed_ticks(double scaled_step)
{
    // Where in the frame's real time the ticks fall: the accumulator carries the part of
    // a tick that the frames before had already run up.
    const double carried = m_fixed_accumulator;
    const double scale = m_time.scale;
    m_fixed_accumulator += scaled_step;
    const float frame_delta = m_time.delta;
    int steps = 0;
    while (m_fixed_accumulator + time_margin >= m_time.fixed_delta && m_time.fixed_delta > 0) {
        if (steps == m_time.max_fixed_steps) {
            // Eight ticks of 0.02 s cover 0.16 s; a frame of 1/3 s drops the remaining 0.173 s, or
            // so, instead of carrying it into the next frame.
            m_fixed_accumulator = 0.0; // the game falls behind rather than spiralling
            break;
        }
        ++steps;
        // Turns the tick's middle from scaled time into real time within the frame. In the example
        // above the middles fall at 0.005 and 0.025 s at scale 1, and at 0.01 and 0.05 s at scale
        // 0.5.
        if (scale > 0.0)
            m_keyboard.reach(((steps - 0.5) * m_time.fixed_delta - carried) / scale);
        m_fixed_accumulator -= m_time.fixed_delta;
        m_time.in_fixed_step = true;
        m_time.delta = m_time.fixed_delta;
        // The length is taken before the tick, so a component woken by another's fixed_update
        // first comes up in the next one.
        for (std::size_t i = 0, n = m_fixed_updaters.size(); i < n; ++i) {
            Component* c = m_fixed_updaters[i];
            if (c->m_started && c->m_active_enabled)
                guarded(*c, "fixed_update", [c] { c->fixed_update(); });
        }
        for (System* s : m_systems)
            s->fixed_step(m_time.fixed_delta);
        m_time.in_fixed_step = false;
        // Put back after each tick, so that frame updates see the frame's duration and not the
        // tick's.
        m_time.delta = frame_delta;
    }
}

void World::run_starts_and_updates()
{
    // Starts run for components that are enabled on an active object; the list is
    // taken whole so that components enabled by a start wait for the next frame.
    auto starts = std::move(m_pending_starts);
    m_pending_starts.clear();
    for (Component* c : starts) {
        // An entry passed over for being inactive is dropped, not kept: enabling the component
        // again lists it again, as m_started is still false.
        if (c->m_started || !c->game_object().alive() || !c->is_active_and_enabled())
            continue;
        c->m_started = true;
        guarded(*c, "start", [c] { c->start(); });
    }
    // The length is read anew each time; a component woken by an update is reached but passed
    // over, since its start comes next frame.
    for (std::size_t i = 0; i < m_updaters.size();) {
        Component* c = m_updaters[i];
        if (m_pool && (c->hooks() & HookConcurrentUpdate)) {
            i = run_concurrent_updates(i);
            continue;
        }
        if (c->m_started && c->m_active_enabled)
            guarded(*c, "update", [c] { c->update(); });
        ++i;
    }
}

// The updates of the run of components of one class from `from` on, shared out over
// the threads, a thread taking at least update_grain of them (an AI car's update is a
// few microseconds, a thread's wake-up some tens); returns where the run ends. Each
// thread looks at its own components, so the run is not walked first on this one;
// an update's log lines and failure wait in its outcome, and the outcomes are walked
// after the loop only if some update left any.
std::size_t World::run_concurrent_updates(std::size_t from)
{
    // A run of 40 components makes two grains, so at most one worker joins; 32 or fewer stay on
    // this thread.
    constexpr std::size_t update_grain = 32;
    const std::size_t end = concurrent_run_end(from);
    for (System* s : m_systems)
        s->before_concurrent_updates();
    m_outcomes.resize(end - from);
    std::atomic<bool> left_any{false};
    Transform::set_concurrent_reads(true);
    m_pool->run(end - from, [&](std::size_t i) {
        // Read by several threads without a lock, so a concurrent update must not wake a component
        // that updates: awaken would append to this list.
        Component* c = m_updaters[from + i];
        if (!c->m_started || !c->m_active_enabled)
            return;
        thread_local std::vector<std::string> lines;
        log::hold_lines(&lines);
        Outcome& out = m_outcomes[i];
        try {
            c->update();
        } catch (const std::exception& e) {
            out.failed = true;
            out.failure = e.what();
        }
        log::hold_lines(nullptr);
        // The swap hands the lines over and leaves the thread the outcome's emptied vector, so
        // neither has to allocate afresh each time.
        if (!lines.empty())
            out.lines.swap(lines);
        if (out.failed || !out.lines.empty())
            left_any.store(true, std::memory_order_relaxed);
    }, update_grain);
    Transform::set_concurrent_reads(false);
    // A relaxed read is enough, as run() returns only after it has synchronised with the workers
    // that took part.
    if (left_any.load(std::memory_order_relaxed))
        for (std::size_t i = 0; i < end - from; ++i) {
            Outcome& out = m_outcomes[i];
            for (const std::string& line : out.lines)
                log::write(line);
            out.lines.clear();
            // Outcomes are reused from frame to frame, so the flag and lines are reset as they are
            // reported; otherwise a later run would report them again.
            if (std::exchange(out.failed, false))
                report_failure(*m_updaters[from + i], "update", out.failure.c_str());
        }
    return end;
}

// Where the run of components of one class from `from` on ends: found by a walk over
// them once, and kept while the list of updaters stays as it is.
std::size_t World::concurrent_run_end(std::size_t from)
{
    if (m_run_ends_version != m_updaters_version) {
        m_run_ends.clear();
        m_run_ends_version = m_updaters_version;
    }
    for (const auto& [begin, end] : m_run_ends)
        if (begin == from)
            return end;
    const char* kind = m_updaters[from]->class_name();
    std::size_t end = from;
    // Compares the name pointers, not their text, and takes in neighbours only: classes A A B A
    // give the runs [0,2), [2,3) and [3,4). Tick order is thus kept between runs.
    while (end < m_updaters.size() && m_updaters[end]->class_name() == kind)
        ++end;
    m_run_ends.emplace_back(from, end);
    return end;
}

void World::note_moved(GameObject& object)
{
    // Concurrent updates may move objects from several threads at once.
    const std::lock_guard lock(m_moved_lock);
    m_moved.push_back(object.id());
}

void World::take_moved(std::vector<ObjectId>& moved)
{
    moved.clear();
    const std::lock_guard lock(m_moved_lock);
    // The caller's emptied vector becomes the next list, so its storage is reused, and the lock is
    // held only for the exchange.
    std::swap(moved, m_moved);
}

void World::set_threads(int threads)
{
    if (threads == this->threads())
        return;
    // One thread or fewer means no pool at all, and updates marked concurrent then run in turn
    // with the others.
    m_pool = threads > 1 ? std::make_unique<WorkerPool>(threads) : nullptr;
}

int World::threads() const { return m_pool ? m_pool->threads() : 1; }

// Without a pool the order is fixed: `alongside`, then the items from 0 up. With one they overlap,
// so callers may not rely on that order.
void World::share_out(std::size_t count, const std::function<void(std::size_t)>& work,
                      const std::function<void()>& alongside)
{
    if (m_pool) {
        m_pool->run(count, work, 1, alongside);
        return;
    }
    if (alongside)
        alongside();
    for (std::size_t i = 0; i < count; ++i)
        work(i);
}

void World::destroy_due()
{
    const double now = m_time.since_start + time_margin;
    // Collected first and destroyed afterwards, because an on_destroy may call destroy() and so
    // add to m_destroys, which must not happen during erase_if. An id whose object went with its
    // parent is no longer in the table and is passed over.
    std::vector<ObjectId> due;
    std::erase_if(m_destroys, [&](const DueDestroy& d) {
        if (d.due > now)
            return false;
        due.push_back(d.id);
        return true;
    });
    for (ObjectId id : due)
        if (GameObject* o = object_table::lookup(id))
            destroy_now(*o);
    bury();
}

void World::run_end_of_frame()
{
    destroy_due();
    // Actions run after the frame's destructions; one requested by another action waits for the
    // next frame's end.
    auto actions = std::move(m_end_of_frame);
    m_end_of_frame.clear();
    for (auto& a : actions)
        a();
    for (System* s : m_systems)
        s->end_frame();
    if (m_preferences)
        m_preferences->commit();
}

void World::queue_input(std::function<void()> event) { m_input_events.push_back(std::move(event)); }

// Systems are called in the order they were added. The world keeps a bare pointer and calls them
// even in its destructor, so a system must be removed before it dies or outlive the world.
void World::add_system(System& system) { m_systems.push_back(&system); }
void World::remove_system(System& system) { std::erase(m_systems, &system); }

// --- awaitables ---
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept
{
    auto& p = h.promise();
    p.wait = Routine::Wait::Seconds;
    // At a clock of 10.0, a wait of 0.5 ends in the first frame whose time reaches 10.5, less
    // time_margin.
    p.until = World::current().time().since_start + seconds;
    p.frame = World::current().time().frame;
}

void WaitFrame::await_suspend(Routine::Handle h) const noexcept
{
    h.promise().wait = Routine::Wait::Frame;
    h.promise().frame = World::current().time().frame;
}

void WaitOperation::await_suspend(Routine::Handle h) const noexcept
{
    h.promise().wait = Routine::Wait::Operation;
    // The promise shares ownership, so the operation stays alive for run_routines to ask.
    h.promise().operation = operation;
    h.promise().frame = World::current().time().frame;
}

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other) {
        // The coroutine held so far would leak otherwise. The self-assignment test keeps it from
        // being destroyed and then used.
        if (m_handle)
            m_handle.destroy();
        m_handle = other.m_handle;
        other.m_handle = {};
    }
    return *this;
}

Routine::~Routine()
{
    // Reached with a handle only if no one released it: a routine created but never handed to
    // start_routine is destroyed here without having run.
    if (m_handle)
        m_handle.destroy();
}

}
