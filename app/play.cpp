/*
 * Reads the options of `play` and picks one of three ways to go on: showing a recording, playing
 * in a window, or the headless demo. All three draw on the same parsed options. The windowed game
 * builds the session first, then the window and the recorder on its world, and loads the first
 * scene only when both are ready. If the window cannot be opened, control falls through to the
 * headless demo.
 */
#include "app/play.h"
#include "app/game_session.h"
#include "app/headless_play.h"
#include "app/option_values.h"
#include "app/session_recorder.h"
#include "app/watch_recording.h"
#include "engine/app/game_window.h"
#include "engine/core/log.h"

#include <chrono>
#include <ctime>
#include <iostream>

namespace av {

namespace {

struct PlayOptions {
    HeadlessPlayOptions demo; // its session, first scene and recording serve the window too
    bool headless = false;
    bool fullscreen = false;
    std::optional<std::filesystem::path> replay; // a recording to watch
};

// Where F9 saves the session: the state folder's "recordings", named by the local time.
std::filesystem::path saved_recording_path()
{
    // The name goes down to the second, so saves made at different seconds get different files. It
    // needs no folder to exist yet; `save` makes it.
    const std::time_t now = std::time(nullptr);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d-%H%M%S.jsonl", std::localtime(&now));
    return log::default_file().parent_path() / "recordings" / name;
}

// Can be called in the middle of a session: a failure is only told, on the console and in the log,
// and the game goes on.
void save(const SessionRecorder& recorder, World& world)
{
    const std::filesystem::path file = saved_recording_path();
    // An error in making the folder is not reported by itself; the message depends on what
    // recorder.save returns.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error;
    const std::string said = recorder.save(file, world, error) ? "the session so far is saved as a recording: " + file.string()
                                                                : "the session could not be saved as a recording: " + error;
    std::cout << said << std::endl;
    log::write(said);
}

// Reads "play" arguments; returns what is wrong, or "".
std::string parse_play_options(const std::vector<std::string>& args, PlayOptions& o)
{
    // Options may come in any order, and a repeated one overwrites the earlier value. The first
    // bad argument ends the reading, with `o` partly filled, which does no harm since `play` then
    // stops.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // Takes the argument after the option and moves `i` onto it, so the loop does not read it
        // again as an option. For "--scene menu" at 0 and 1, `i` becomes 1 and the loop goes on at
        // 2. False when the option is the last argument.
        auto value = [&]() -> bool {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        double seconds = 0.0;
        unsigned long long seed = 0;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--dev-keys")
            o.demo.session.developer_keys = true;
        else if (a == "--scene") {
            if (!value())
                return "--scene needs a scene name or file";
            o.demo.scene = v;
        } else if (a == "--prefs") {
            if (!value())
                return "--prefs needs a file";
            o.demo.session.prefs = v;
        } else if (a == "--locale") {
            if (!value())
                return "--locale needs a locale name such as pt_BR";
            o.demo.session.locale = v;
        } else if (a == "--log") {
            if (!value())
                return "--log needs a file";
            o.demo.session.log_file = v;
        } else if (a == "--seed") {
            if (!value() || !parse_count(v, seed))
                return "--seed needs a whole number";
            o.demo.session.seed = seed;
            // Kept apart from the number because 0 is a seed like any other: without this flag
            // play_windowed replaces the seed with one from the clock.
            o.demo.session.seeded = true;
        } else if (a == "--threads") {
            if (!value() || !parse_threads(v, o.demo.session.threads))
                return "--threads needs a number of threads, 1 to 256";
        } else if (a == "--pictures") {
            if (!value())
                return "--pictures needs a folder";
            o.demo.pictures = v;
        } else if (a == "--no-pictures") {
            o.demo.take_pictures = false;
        } else if (a == "--picture-every") {
            // Written as !(seconds >= 0) and not as seconds < 0 because from_chars also reads
            // "nan", for which every comparison is false; this form refuses it. The --dt and
            // --time-limit tests work the same way.
            if (!value() || !parse_number(v, seconds) || !(seconds >= 0))
                return "--picture-every needs game seconds, 0 or more";
            o.demo.picture_every = seconds;
        } else if (a == "--picture-size") {
            if (!value() || !parse_screen_size(v, o.demo.picture_width, o.demo.picture_height))
                return "--picture-size needs WIDTHxHEIGHT in pixels, 16 to 8192 each";
        } else if (a == "--record") {
            if (!value())
                return "--record needs a file";
            o.demo.record = v;
        } else if (a == "--replay") {
            if (!value())
                return "--replay needs a recording";
            o.replay = v;
        } else if (a == "--driver") {
            if (!value() || (v != "analog" && v != "keys"))
                return "--driver needs analog or keys";
            o.demo.driver = v == "keys" ? Autopilot::Driver::Keys : Autopilot::Driver::Analog;
        } else if (a == "--dt") {
            if (!value() || !parse_number(v, seconds) || !(seconds > 0) || seconds > 1)
                return "--dt needs a frame step in seconds (more than 0, at most 1)";
            o.demo.frame_step = seconds;
        } else if (a == "--time-limit") {
            if (!value() || !parse_number(v, seconds) || !(seconds > 0))
                return "--time-limit needs game seconds, more than 0";
            o.demo.time_limit = seconds;
        } else
            return "unknown option " + a;
    }
    return "";
}

// The game in its window, from the first scene until the window is closed. False
// when no window can be opened, with the reason in `error`.
// The session is always recorded in memory, so that F9 can save it; --record also
// writes it to its file as it goes.
bool play_windowed(const PlayOptions& o, std::string& error, int& exit_code)
{
    // Changes go into a copy, so if the window fails, play_headless still gets the options as
    // given, without the clock's seed or the sound.
    SessionOptions session = o.demo.session;
    if (!session.seeded) // a seed of its own, which the recording keeps
        session.seed = static_cast<unsigned long long>(std::chrono::system_clock::now().time_since_epoch().count());
    session.seeded = true;
    session.sound = true; // the window is played by a person: the sound card, where there is one
    // The window and the recorder work on this session's world, so the session is declared before
    // them and outlives them.
    GameSession game(session);
    World& world = game.world();
    GameWindow window(world);
    WindowOptions options;
    options.fullscreen = o.fullscreen;
    // Only this failure returns false and sends `play` to the headless demo. The later ones return
    // true with an exit code: the window did open, and a bad --record file or scene should end the
    // program instead of starting a demo.
    if (!window.open(options, error))
        return false;
    // Asked after opening, since the window's real size is known only then. It goes to the
    // recorder with the scene, the seed, the developer keys and the preferences, all read before
    // the first scene is loaded.
    const DrawableSize size = window.window().drawable_size();
    SessionRecorder recorder(
        {o.demo.scene, session.seed, {size.width, size.height}, session.developer_keys, game.preferences().entries()});
    exit_code = 0;
    if (o.demo.record && !recorder.write_to(*o.demo.record, error)) {
        std::cerr << "avenida play: " << error << "\n";
        exit_code = 2;
        return true;
    }
    if (auto errors = game.scenes().load_now(o.demo.scene); !errors.empty()) {
        for (auto& e : errors)
            std::cerr << e.text() << "\n";
        exit_code = 1;
        return true;
    }
    // The callbacks hold references to `recorder` and `world`, locals that stay alive for the
    // whole of window.run().
    recorder.attach_to(window, world, [&] { save(recorder, world); });
    game.downloads().on_delivered = [&](const Download& d) { recorder.download(d.url()); };
    window.run();
    // Reached once the window has closed; a session that failed to load returns earlier and is not
    // finished.
    recorder.finish(world);
    return true;
}

}

int play(const std::vector<std::string>& args)
{
    log::keep_last(1000); // nothing here dumps the log; the file holds it all
    PlayOptions options;
    if (std::string problem = parse_play_options(args, options); !problem.empty()) {
        std::cerr << "avenida play: " << problem << " (avenida --help lists the options)\n";
        return 2;
    }
    // Tested first, so --replay wins over --headless. Only the session's options and --fullscreen
    // are passed on.
    if (options.replay)
        return watch_recording(*options.replay, options.demo.session, options.fullscreen);
    if (!options.headless && display_available()) {
        std::string error;
        int exit_code = 0;
        if (play_windowed(options, error, exit_code))
            return exit_code;
        std::cerr << "avenida: no window (" << error << "), playing the headless demo\n";
    }
    return play_headless(options.demo);
}

}
