/*
 * Reads the run command's options, plays a scene for a number of frames with no window, and writes
 * the world's state as JSON. parse_run_options fills the options; run_headless copies them, reads
 * the script and, for a recording, takes over its scene, seed, window and preferences before it
 * makes the Runner. Runner feeds in the script's events, steps the world, then checks the replay
 * and takes the screenshots and dumps due at that frame. Exit codes are 2 for input refused before
 * the run, 1 for a failed load, screenshot or dump, and 3 for a replay that diverged.
 */
#include "app/headless_runner.h"
#include "app/offscreen_pictures.h"
#include "app/option_values.h"
#include "app/script_player.h"
#include "app/temporary_folder.h"
#include "engine/app/ui_input.h"
#include "engine/core/log.h"
#include "engine/platform/preference_store.h"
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

class Runner {
public:
    Runner(const RunOptions& options, std::vector<ScriptEvent> events)
        : m_options(options), m_session(options.session),
          m_script(m_session.world(), m_pointer, {options.screen_width, options.screen_height}, std::move(events),
                   options.dt, m_session.downloads())
    {
        // A download reaches the game in the frame after the one that started it, or in its
        // recording's frame, never by the wall clock.
        m_session.downloads().settle_at_frame_end = true;
        // On-screen pedals are held while a script's pointer holds their button.
        set_held_query([this](const Button& button) { return m_pointer.held(button); });
    }

    ~Runner()
    {
        // The query holds this Runner's address, so it is cleared before the members go.
        set_held_query({});
        m_session.world().remove_system(m_null_renderer);
    }

    int run()
    {
        World& world = m_session.world();
        world.add_system(m_null_renderer);
        // Opened before the scene loads, so a run that cannot take its screenshots fails at once
        // instead of after many frames.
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
        unsigned long long frames_run = 0;
        // Frames count from 1, as in --dump-at and --screenshot. The game may end the run early by
        // asking to quit.
        for (unsigned long long frame = 1; frame <= m_options.frames && !world.quit_requested(); ++frame) {
            m_script.before_frame(frame);
            world.frame(m_script.step());
            // Names the last frame that really ran, for the final dump: --dump-at 10,20 in a run
            // of 30 gives dumps of 10, 20 and 30, and if the game quits at 15, of 10 and 15. With
            // no frames it stays 0, and the loaded scene is dumped as it is.
            frames_run = frame;
            check();
            for (const Screenshot& shot : m_options.screenshots)
                if (shot.frame == frame)
                    take(shot);
            // A frame is looked up in the list, so one that is named twice is still dumped once.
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
            // Tested after the write, which catches a file that did not open as well as a write
            // that failed.
            if (!file) {
                std::cerr << "cannot write the dump to " << m_options.dump->string() << "\n";
                return 1;
            }
        } else {
            std::cout << text;
        }
        // A failed screenshot outranks a divergence, so a run with both ends with 1.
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
        // m_pictures is not null here: run goes no further when screenshots are asked for and the
        // renderer does not open. A failed write is remembered for the exit code and the run goes
        // on.
        if (!m_pictures->write(m_session.world(), shot.file, error)) {
            std::cerr << "screenshot of frame " << shot.frame << ": " << error << "\n";
            m_screenshot_failed = true;
        }
    }

    Json snapshot()
    {
        Json state = dump_state(m_session.world());
        state["notes"] = m_script.notes();
        return state;
    }

    // A recording's state lines against the replay's state after the same frame; the
    // first difference is told, and the run goes on to its dump.
    void check()
    {
        const ScriptEvent* line = nullptr;
        // Called after each frame even once the replay has diverged, though only the first
        // difference is printed. The line pointer is used only when there is a difference to tell.
        const std::string difference = m_script.check_after_frame(line);
        if (m_diverged || difference.empty())
            return;
        m_diverged = true;
        std::cerr << m_options.script->string() << ":" << line->line << ": the replay diverged by frame " << line->frame
                  << ": " << difference << "\n";
    }

    // A reference, so the options must outlive the Runner; run_headless keeps both as locals, the
    // options first.
    const RunOptions& m_options;
    NullRenderer m_null_renderer; // outlives the session's world
    GameSession m_session;
    std::unique_ptr<OffscreenPictures> m_pictures;
    UiInput m_pointer{m_session.world()};
    // Built from the session's world and m_pointer, so it must stay declared after both.
    ScriptPlayer m_script;
    bool m_screenshot_failed = false;
    bool m_diverged = false;
};

// Returns the problem as text, or an empty string when there is none. A screenshot of frame 700 in
// a run of 600 would never be taken, so it is refused up front.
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
    // A seed from the command line wins over the recorded one; marking the seed as given keeps the
    // session from taking one off the clock.
    if (!o.session.seeded) {
        o.session.seed = h.seed;
        o.session.seeded = true;
    }
    if (!o.screen_size_given) {
        o.screen_width = h.window.width;
        o.screen_height = h.window.height;
    }
    // The last event's frame is the length of the run: a recording whose last line is for frame
    // 1200 plays 1200 frames.
    if (!o.frames_given)
        o.frames = events.empty() ? 0 : events.back().frame;
    // Either side can switch the developer keys on; the command line has no way to switch a
    // recording's off.
    o.session.developer_keys = o.session.developer_keys || h.developer_keys;
}

}

// An empty string means success. The first problem ends the reading, so the options are then only
// partly filled and should not be used.
std::string parse_run_options(const std::vector<std::string>& args, RunOptions& o)
{
    bool frames_given = false, seconds_given = false;
    double seconds = 0.0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves the loop past it, so a value
        // that begins with a dash is not read as an option.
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
            // Written as a negated >= so that a value which is not a number is refused too; --dt
            // below does the same.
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
        } else if (a == "--threads") {
            if (!value(v) || !parse_threads(v, o.session.threads))
                return "--threads needs a number of threads, 1 to 256";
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
            // The <= lets the piece after the last comma be read as well. For 10,20 the pieces
            // start at 0 and 3, and the next start, 6, ends the loop; a comma at the very end
            // leaves an empty piece, which is refused.
            while (start <= v.size()) {
                const std::size_t comma = std::min(v.find(',', start), v.size());
                unsigned long long frame = 0;
                if (!parse_count(v.substr(start, comma - start), frame) || frame == 0)
                    return "--dump-at needs frame numbers from 1: N,M,...";
                o.dump_at.push_back(frame);
                start = comma + 1;
            }
        } else if (a == "--screenshot") {
            // A missing value is treated like one without a colon, so both get the same message.
            // Only the first colon splits, and the file name may contain more.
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
        // Worked out after all arguments are read, so --dt counts even when it follows --seconds.
        // A part of a frame becomes a whole one: 1 s at 0.3 s is 4 frames. The 1e-9 keeps a
        // quotient that rounding left just above a whole number from adding a frame.
        o.frames = static_cast<unsigned long long>(std::ceil(seconds / o.dt - 1e-9));
        o.frames_given = true;
    }
    if (o.scene == "-" && !o.script)
        return "the scene \"-\" is a recording's own: give the recording with --script";
    // Without a count from the command line a recording may still set one, so run_headless repeats
    // this check later.
    if (o.frames_given)
        if (std::string problem = screenshots_within(o); !problem.empty())
            return problem;
    return "";
}

int run_headless(const RunOptions& given)
{
    RunOptions options = given;
    std::vector<ScriptEvent> events;
    // Declared before the Runner, so the folder lasts until the session has closed its store.
    std::optional<TemporaryFolder> replay_store;
    if (options.script) {
        ParsedScript script = read_script(*options.script);
        if (!script.error.empty()) {
            std::cerr << script.error << "\n";
            return 2;
        }
        events = std::move(script.events);
        if (script.recording) {
            if (options.session.prefs) {
                std::cerr << "avenida run: a recording replays on a preference store of its own, as the session "
                             "began (--prefs is for scripts)\n";
                return 2;
            }
            replay_settings(*script.recording, events, options);
            replay_store.emplace("avenida-replay");
            options.session.prefs = replay_store->path / "preferences.db";
            // Writes the recorded preferences to the new file. The store is gone at the end of
            // this block, before the session opens the same file.
            PreferenceStore store(*options.session.prefs);
            for (auto& [key, value] : script.recording->preferences)
                store.set_float(key, value);
        } else if (options.scene == "-") {
            std::cerr << options.script->string() << ": not a recording (its first line is no recording header), so "
                      << "the scene \"-\" names none\n";
            return 2;
        }
    }
    // The frame count is final only here, after a recording has had its say.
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
