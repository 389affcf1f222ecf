/*
 * Plays a script of timed events into a running world. Before each frame the caller hands in the
 * frame's number; events of that frame then go to the keyboard, the pointer, the widgets or the
 * objects, and after the frame the recorded states are compared with the world's. Downloads are
 * held back so that they arrive at their scripted frames. Events that find no target leave a note
 * and the run goes on.
 */
#include "app/script_player.h"
#include "app/session_state.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"

#include <algorithm>

namespace av {
namespace {

// An object by path in any scene, active or not.
GameObject* object_at(World& world, const std::string& path)
{
    // The first match wins when several objects share a path; the walk goes on to the end but
    // ignores the rest. Null when there is none.
    GameObject* found = nullptr;
    world.for_each_object([&](GameObject& o) {
        if (!found && o.path() == path)
            found = &o;
    });
    return found;
}

}

ScriptPlayer::ScriptPlayer(World& world, UiInput& pointer, Size screen, std::vector<ScriptEvent> events, double step,
                           Downloader& downloads)
    : m_world(world), m_pointer(pointer), m_downloads(downloads), m_screen(screen), m_events(std::move(events)),
      m_step(step)
{
    m_pointer.set_window_size(screen.width, screen.height);
    // Download events are sorted by address into queues of frames here, as they steer the
    // downloader instead of being applied. The queues rely on the events being in frame order.
    for (const ScriptEvent& e : m_events)
        if (e.kind == ScriptEvent::Kind::Download)
            m_deliveries[e.target].push_back(e.frame);
    if (m_deliveries.empty())
        return;
    // True keeps a finished download waiting. With one address scripted for frames 30 and 90, the
    // first delivery waits until frame 30 and takes that entry off, and the second then waits for
    // 90. When the queue is empty, further ones pass at once.
    m_downloads.hold_back = [this](const Download& d) {
        auto it = m_deliveries.find(d.url());
        if (it == m_deliveries.end() || it->second.empty())
            return false; // not in the script: at once
        if (m_frame < it->second.front())
            return true;
        it->second.pop_front();
        return false;
    };
}

// The hook captures `this`, so it must not outlive the player.
ScriptPlayer::~ScriptPlayer() { m_downloads.hold_back = {}; }

// Has to be called for each frame in rising order: an event is taken only when its frame equals
// `frame`, so a skipped frame would leave m_next stuck on its event and block all later ones.
void ScriptPlayer::before_frame(unsigned long long frame)
{
    // Set before anything else because the hold_back hook compares against it, also while settle()
    // below runs.
    m_frame = frame;
    // A download that reached the game by this frame in the recording has to have
    // ended here too, however slow the server is now.
    const bool due = std::any_of(m_deliveries.begin(), m_deliveries.end(),
                                 [&](const auto& d) { return !d.second.empty() && d.second.front() <= frame; });
    if (due && m_downloads.pending())
        m_downloads.settle();
    // The checks are pointers into m_events, which stays unchanged after construction. They are
    // gathered anew for each frame and read by check_after_frame.
    m_checks.clear();
    for (; m_next < m_events.size() && m_events[m_next].frame == frame; ++m_next) {
        const ScriptEvent& e = m_events[m_next];
        if (e.kind == ScriptEvent::Kind::Step)
            m_step = e.step;
        else if (e.kind == ScriptEvent::Kind::State)
            m_checks.push_back(&e);
        else
            apply(e);
    }
    // Comes after the events, so a key held for 0 frames is pressed and released within the same
    // call.
    release_held_keys(frame);
}

// Call it after the frame that before_frame prepared. Returns the first difference, with `line`
// pointing at its event; "" means that all of the frame's states matched or there were none, and
// `line` is then left alone.
std::string ScriptPlayer::check_after_frame(const ScriptEvent*& line)
{
    for (const ScriptEvent* check : m_checks)
        if (std::string difference = state_difference(check->state, session_state(m_world)); !difference.empty()) {
            line = check;
            return difference;
        }
    return "";
}

void ScriptPlayer::note(const ScriptEvent& e, const std::string& what)
{
    m_notes.push_back("frame " + std::to_string(e.frame) + " (script line " + std::to_string(e.line) +
                      "): " + what);
}

// Null when the object or the component is missing, with the reason already noted, so callers just
// skip the event.
template <class T> T* ScriptPlayer::widget(const ScriptEvent& e)
{
    GameObject* o = object_at(m_world, e.target);
    if (!o) {
        note(e, "no object \"" + e.target + "\"");
        return nullptr;
    }
    T* w = o->get_component<T>();
    if (!w)
        note(e, "\"" + e.target + "\" has no " + T::type_name());
    return w;
}

void ScriptPlayer::apply(const ScriptEvent& e)
{
    World& world = m_world;
    Keyboard& keys = world.keyboard();
    switch (e.kind) {
    case ScriptEvent::Kind::KeyDown: keys.press(e.target, e.at); break;
    case ScriptEvent::Kind::KeyUp: keys.release(e.target, e.at); break;
    case ScriptEvent::Kind::KeyHeld:
        keys.press(e.target);
        // Stores the frame of the release: pressed at frame 10 for 5 frames, the key is down for
        // frames 10 to 14 and let go before 15.
        m_held.push_back({e.target, e.frame + static_cast<unsigned long long>(e.frames)});
        break;
    case ScriptEvent::Kind::Click:
        if (Button* b = widget<Button>(e)) {
            // The click is queued, and the button may be gone by the time it runs; the Ref is
            // asked again then. The event is captured by copy for the note.
            Ref<Button> ref(b);
            world.queue_input([this, ref, e] {
                if (Button* live = ref.get(); !live || !live->click())
                    note(e, "the click on \"" + e.target + "\" reached nothing: the button is inactive, disabled, not interactable or greyed");
            });
        }
        break;
    case ScriptEvent::Kind::Slider:
        if (Slider* s = widget<Slider>(e)) {
            Ref<Slider> ref(s);
            const float value = e.value;
            world.queue_input([ref, value] {
                if (Slider* live = ref.get(); live && live->is_active_and_enabled())
                    live->set_value(value);
            });
        }
        break;
    case ScriptEvent::Kind::Drag:
        if (Slider* s = widget<Slider>(e))
            drag(e, *s);
        break;
    case ScriptEvent::Kind::PointerDown:
    case ScriptEvent::Kind::PointerMove:
    case ScriptEvent::Kind::PointerUp:
        // The window size comes first, since the point that follows is given in that window's
        // coordinates.
        if (e.window)
            resize(*e.window);
        if (e.kind == ScriptEvent::Kind::PointerDown)
            m_pointer.pointer_down(e.pointer, e.point);
        else if (e.kind == ScriptEvent::Kind::PointerMove)
            m_pointer.pointer_move(e.pointer, e.point);
        else
            m_pointer.pointer_up(e.pointer, e.point);
        break;
    case ScriptEvent::Kind::Typed: m_pointer.text(e.target); break;
    case ScriptEvent::Kind::FieldKey: m_pointer.key(e.target); break;
    case ScriptEvent::Kind::FocusLost: m_pointer.release_all(); break;
    case ScriptEvent::Kind::Resize: resize(e.size); break;
    case ScriptEvent::Kind::Gamepad: *world.gamepad().axis(e.target) = e.value; break;
    // Nothing to do here: downloads were taken up by the constructor, and before_frame handles
    // steps and states itself.
    case ScriptEvent::Kind::Download:
    case ScriptEvent::Kind::Step:
    case ScriptEvent::Kind::State: break;
    case ScriptEvent::Kind::Type:
        if (InputField* f = widget<InputField>(e)) {
            Ref<InputField> ref(f);
            const std::string text = e.text;
            world.queue_input([ref, text] {
                if (InputField* live = ref.get(); live && live->is_active_and_enabled()) {
                    live->text.clear();
                    live->type(text); // as typed: within the field's character limit
                }
            });
        }
        break;
    case ScriptEvent::Kind::Move:
    case ScriptEvent::Kind::Teleport: {
        GameObject* o = object_at(world, e.target);
        if (!o) {
            note(e, "no object \"" + e.target + "\"");
            break;
        }
        // Move adds to the present position, Teleport replaces it; without a rotation in the event
        // the object keeps the one it has.
        if (e.kind == ScriptEvent::Kind::Move)
            o->transform.set_position(o->transform.position() + e.vector);
        else {
            o->transform.set_position(e.vector);
            if (e.rotation)
                o->transform.set_rotation(euler(*e.rotation));
        }
        break;
    }
    }
}

// A drag as the player's pointer makes it on the run's screen: pressed at the slider's
// centre, moved to `to` along it and let go, through the windowed game's own pointer
// handling, so a slider that something covers is not moved.
void ScriptPlayer::drag(const ScriptEvent& e, const Slider& slider)
{
    // Laid out afresh for the screen's present size, so the rectangle fits the coordinates the
    // pointer uses.
    const auto elements = layout_ui(m_world, static_cast<float>(m_screen.width),
                                    static_cast<float>(m_screen.height));
    const UiElement* element = find_element(elements, slider.game_object());
    if (!element) {
        note(e, "\"" + e.target + "\" is not on the screen");
        return;
    }
    const ScreenRect& r = element->rect;
    // `value` is a share of the width: 0.25 on a slider 200 wide starting at x 100 gives x 150, at
    // the slider's mid-height.
    const Vec2 to(r.x + e.value * r.width, r.center().y);
    m_pointer.pointer_down(0, r.center());
    m_pointer.pointer_move(0, to);
    m_pointer.pointer_up(0, to);
}

// The pointer's screen from now on.
void ScriptPlayer::resize(Size size)
{
    // Both sizes have to change together, as `drag` takes its points from a layout of m_screen and
    // sends them to m_pointer.
    m_screen = size;
    m_pointer.set_window_size(size.width, size.height);
}

// Releases each key whose stored frame has come and drops it from the list, so it is let go only
// once.
void ScriptPlayer::release_held_keys(unsigned long long frame)
{
    std::erase_if(m_held, [&](const auto& h) {
        if (h.second > frame)
            return false;
        m_world.keyboard().release(h.first);
        return true;
    });
}

}
