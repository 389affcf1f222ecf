#include "app/headless_runner.h"
#include "app/offscreen_pictures.h"
#include "app/option_values.h"
#include "app/session_state.h"
#include "engine/app/ui_input.h"
#include "engine/core/log.h"
#include "engine/render/opengl/renderer.h"
#include "engine/scene/state_dump.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_input.h"

#include <cmath>
#include <fstream>
#include <iostream>

namespace av {
namespace {

// An object by path in any scene, active or not.
GameObject* object_at(World& world, const std::string& path)
{
    GameObject* found = nullptr;
    world.for_each_object([&](GameObject& o) {
        if (!found && o.path() == path)
            found = &o;
    });
    return found;
}

class Runner {
public:
    Runner(const RunOptions& options, std::vector<ScriptEvent> events)
        : m_options(options), m_events(std::move(events)), m_session(options.session)
    {
        m_pointer.set_window_size(options.screen_width, options.screen_height);
        // On-screen pedals are held while a script's pointer holds their button.
        set_held_query([this](const Button& button) { return m_pointer.held(button); });
    }

    ~Runner()
    {
        set_held_query({});
        m_session.world().remove_system(m_null_renderer);
    }

    int run()
    {
        World& world = m_session.world();
        world.add_system(m_null_renderer);
        if (!m_options.screenshots.empty() && !open_renderer())
            return 1;
        world.time().maximum_delta = std::max(world.time().maximum_delta, static_cast<float>(m_options.dt));
        auto errors = m_session.scenes().load_now(m_options.scene);
        if (!errors.empty()) {
            for (auto& e : errors)
                std::cerr << e.text() << "\n";
            return 1;
        }
        Json dumps = Json::array();
        std::size_t next_event = 0;
        unsigned long long frames_run = 0;
        double step = m_options.dt;
        for (unsigned long long frame = 1; frame <= m_options.frames && !world.quit_requested(); ++frame) {
            std::vector<const ScriptEvent*> checks;
            for (; next_event < m_events.size() && m_events[next_event].frame == frame; ++next_event) {
                const ScriptEvent& e = m_events[next_event];
                if (e.kind == ScriptEvent::Kind::Step)
                    step = e.step;
                else if (e.kind == ScriptEvent::Kind::State)
                    checks.push_back(&e);
                else
                    apply(e);
            }
            release_held_keys(frame);
            world.frame(step);
            frames_run = frame;
            for (const ScriptEvent* check : checks)
                compare(*check);
            for (const Screenshot& shot : m_options.screenshots)
                if (shot.frame == frame)
                    take(shot);
            if (std::find(m_options.dump_at.begin(), m_options.dump_at.end(), frame) != m_options.dump_at.end())
                dumps.push_back(snapshot());
        }
        // A run that the game quit ends with the dump of its last frame.
        if (std::find(m_options.dump_at.begin(), m_options.dump_at.end(), frames_run) == m_options.dump_at.end())
            dumps.push_back(snapshot());
        const Json out = {{"scene", m_options.scene},
                          {"frames", m_options.frames},
                          {"dt", m_options.dt},
                          {"seed", m_options.session.seed},
                          {"dumps", std::move(dumps)}};
        const std::string text = dump_text(out);
        if (m_options.dump) {
            std::ofstream file(*m_options.dump, std::ios::binary);
            file << text;
            if (!file) {
                std::cerr << "cannot write the dump to " << m_options.dump->string() << "\n";
                return 1;
            }
        } else {
            std::cout << text;
        }
        return m_screenshot_failed ? 1 : m_diverged ? 3 : 0;
    }

private:
    // Screenshots render with OpenGL off screen; a run without them never touches GL.
    bool open_renderer()
    {
        std::string error;
        m_pictures = OffscreenPictures::open(m_options.screen_width, m_options.screen_height, error);
        if (!m_pictures)
            std::cerr << "cannot render screenshots: " << error << "\n";
        return m_pictures != nullptr;
    }

    void take(const Screenshot& shot)
    {
        std::string error;
        if (!m_pictures->write(m_session.world(), shot.file, error)) {
            std::cerr << "screenshot of frame " << shot.frame << ": " << error << "\n";
            m_screenshot_failed = true;
        }
    }

    Json snapshot()
    {
        Json state = dump_state(m_session.world());
        state["notes"] = m_notes;
        return state;
    }

    // A recording's state line against the replay's state after the same frame; the
    // first difference is told, and the run goes on to its dump.
    void compare(const ScriptEvent& recorded)
    {
        if (m_diverged)
            return;
        const std::string difference = state_difference(recorded.state, session_state(m_session.world()));
        if (difference.empty())
            return;
        m_diverged = true;
        std::cerr << m_options.script->string() << ":" << recorded.line << ": the replay diverged by frame "
                  << recorded.frame << ": " << difference << "\n";
    }

    void note(const ScriptEvent& e, const std::string& what)
    {
        m_notes.push_back("frame " + std::to_string(e.frame) + " (script line " + std::to_string(e.line) +
                          "): " + what);
    }

    template <class T> T* widget(const ScriptEvent& e)
    {
        GameObject* o = object_at(m_session.world(), e.target);
        if (!o) {
            note(e, "no object \"" + e.target + "\"");
            return nullptr;
        }
        T* w = o->get_component<T>();
        if (!w)
            note(e, "\"" + e.target + "\" has no " + T::type_name());
        return w;
    }

    void apply(const ScriptEvent& e)
    {
        World& world = m_session.world();
        Keyboard& keys = world.keyboard();
        switch (e.kind) {
        case ScriptEvent::Kind::KeyDown: keys.press(e.target); break;
        case ScriptEvent::Kind::KeyUp: keys.release(e.target); break;
        case ScriptEvent::Kind::KeyHeld:
            keys.press(e.target);
            m_held.push_back({e.target, e.frame + static_cast<unsigned long long>(e.frames)});
            break;
        case ScriptEvent::Kind::Click:
            if (Button* b = widget<Button>(e)) {
                Ref<Button> ref(b);
                world.queue_input([this, ref, e] {
                    if (Button* live = ref.get(); !live || !live->click())
                        note(e, "the click on \"" + e.target + "\" reached nothing: the button is inactive, disabled or not interactable");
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
        case ScriptEvent::Kind::Download:
        case ScriptEvent::Kind::Step:
        case ScriptEvent::Kind::State: break;
        case ScriptEvent::Kind::Type:
            if (InputField* f = widget<InputField>(e)) {
                Ref<InputField> ref(f);
                const std::string text = e.text;
                world.queue_input([ref, text] {
                    if (InputField* live = ref.get(); live && live->is_active_and_enabled())
                        live->text = text;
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
    void drag(const ScriptEvent& e, const Slider& slider)
    {
        const auto elements = layout_ui(m_session.world(), static_cast<float>(m_screen.width),
                                        static_cast<float>(m_screen.height));
        const UiElement* element = find_element(elements, slider.game_object());
        if (!element) {
            note(e, "\"" + e.target + "\" is not on the screen");
            return;
        }
        const ScreenRect& r = element->rect;
        const Vec2 to(r.x + e.value * r.width, r.center().y);
        m_pointer.pointer_down(0, r.center());
        m_pointer.pointer_move(0, to);
        m_pointer.pointer_up(0, to);
    }

    // The pointer's screen; screenshots keep the run's size.
    void resize(Size size)
    {
        m_screen = size;
        m_pointer.set_window_size(size.width, size.height);
    }

    void release_held_keys(unsigned long long frame)
    {
        std::erase_if(m_held, [&](const auto& h) {
            if (h.second > frame)
                return false;
            m_session.world().keyboard().release(h.first);
            return true;
        });
    }

    const RunOptions& m_options;
    std::vector<ScriptEvent> m_events;
    NullRenderer m_null_renderer; // outlives the session's world
    GameSession m_session;
    std::unique_ptr<OffscreenPictures> m_pictures;
    UiInput m_pointer{m_session.world()};
    Size m_screen{m_options.screen_width, m_options.screen_height};
    bool m_screenshot_failed = false;
    bool m_diverged = false;
    std::vector<std::pair<std::string, unsigned long long>> m_held; // key, first frame it is no longer held
    std::vector<std::string> m_notes;
};

std::string screenshots_within(const RunOptions& o)
{
    for (const Screenshot& shot : o.screenshots)
        if (shot.frame > o.frames)
            return "--screenshot of frame " + std::to_string(shot.frame) + ", after the run's last frame (" +
                   std::to_string(o.frames) + ")";
    return "";
}

// A recording replays in its own scene ("-"), with its seed and its window, to its
// last frame, unless the command line says otherwise.
void replay_settings(const RecordingHeader& h, const std::vector<ScriptEvent>& events, RunOptions& o)
{
    if (o.scene == "-")
        o.scene = h.scene;
    if (!o.session.seeded) {
        o.session.seed = h.seed;
        o.session.seeded = true;
    }
    if (!o.screen_size_given) {
        o.screen_width = h.window.width;
        o.screen_height = h.window.height;
    }
    if (!o.frames_given)
        o.frames = events.empty() ? 0 : events.back().frame;
    o.session.developer_keys = o.session.developer_keys || h.developer_keys;
}

}

std::string parse_run_options(const std::vector<std::string>& args, RunOptions& o)
{
    bool frames_given = false, seconds_given = false;
    double seconds = 0.0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--frames") {
            if (!value(v) || !parse_count(v, o.frames))
                return "--frames needs a number of frames";
            frames_given = o.frames_given = true;
        } else if (a == "--seconds") {
            if (!value(v) || !parse_number(v, seconds) || !(seconds >= 0))
                return "--seconds needs a number of seconds";
            seconds_given = true;
        } else if (a == "--dt") {
            double dt = 0;
            if (!value(v) || !parse_number(v, dt) || !(dt > 0) || dt > 10)
                return "--dt needs a frame step in seconds (more than 0, at most 10)";
            o.dt = dt;
        } else if (a == "--seed") {
            if (!value(v) || !parse_count(v, o.session.seed))
                return "--seed needs a whole number";
            o.session.seeded = true;
        } else if (a == "--script") {
            if (!value(v))
                return "--script needs a file";
            o.script = v;
        } else if (a == "--dump") {
            if (!value(v))
                return "--dump needs a file";
            o.dump = v;
        } else if (a == "--dump-at") {
            if (!value(v))
                return "--dump-at needs frame numbers: N,M,...";
            std::size_t start = 0;
            while (start <= v.size()) {
                const std::size_t comma = std::min(v.find(',', start), v.size());
                unsigned long long frame = 0;
                if (!parse_count(v.substr(start, comma - start), frame) || frame == 0)
                    return "--dump-at needs frame numbers from 1: N,M,...";
                o.dump_at.push_back(frame);
                start = comma + 1;
            }
        } else if (a == "--screenshot") {
            const std::size_t colon = value(v) ? v.find(':') : std::string::npos;
            Screenshot shot;
            if (colon == std::string::npos || !parse_count(v.substr(0, colon), shot.frame) || shot.frame == 0 ||
                colon + 1 >= v.size())
                return "--screenshot needs FRAME:FILE, a frame from 1 and a PNG file";
            shot.file = v.substr(colon + 1);
            o.screenshots.push_back(shot);
        } else if (a == "--screen-size") {
            if (!value(v) || !parse_screen_size(v, o.screen_width, o.screen_height))
                return "--screen-size needs WIDTHxHEIGHT in pixels, 16 to 8192 each";
            o.screen_size_given = true;
        } else if (a == "--prefs") {
            if (!value(v))
                return "--prefs needs a file";
            o.session.prefs = v;
        } else if (a == "--locale") {
            if (!value(v))
                return "--locale needs a locale name such as pt_BR";
            o.session.locale = v;
        } else if (a == "--log") {
            if (!value(v))
                return "--log needs a file";
            o.session.log_file = v;
        } else if (a == "--dev-keys") {
            o.session.developer_keys = true;
        } else if (a.size() > 1 && a[0] == '-') { // "-": a recording's own scene
            return "unknown option " + a;
        } else if (o.scene.empty()) {
            o.scene = a;
        } else {
            return "one scene at a time (also given: " + a + ")";
        }
    }
    if (o.scene.empty())
        return "name a scene: a catalogue name or a scene file";
    if (frames_given && seconds_given)
        return "--frames or --seconds, not both";
    if (seconds_given) {
        o.frames = static_cast<unsigned long long>(std::ceil(seconds / o.dt - 1e-9));
        o.frames_given = true;
    }
    if (o.scene == "-" && !o.script)
        return "the scene \"-\" is a recording's own: give the recording with --script";
    if (o.frames_given)
        if (std::string problem = screenshots_within(o); !problem.empty())
            return problem;
    return "";
}

int run_headless(const RunOptions& given)
{
    RunOptions options = given;
    std::vector<ScriptEvent> events;
    if (options.script) {
        ParsedScript script = read_script(*options.script);
        if (!script.error.empty()) {
            std::cerr << script.error << "\n";
            return 2;
        }
        events = std::move(script.events);
        if (script.recording)
            replay_settings(*script.recording, events, options);
        else if (options.scene == "-") {
            std::cerr << options.script->string() << ": not a recording (its first line is no recording header), so "
                      << "the scene \"-\" names none\n";
            return 2;
        }
    }
    if (std::string problem = screenshots_within(options); !problem.empty()) {
        std::cerr << "avenida run: " << problem << "\n";
        return 2;
    }
    if (!options.session.seeded)
        options.session.seeded = true; // a run without --seed uses seed 0: runs repeat unless asked otherwise
    Runner runner(options, std::move(events));
    return runner.run();
}

}
