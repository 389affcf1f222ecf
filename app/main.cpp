// avenida: the game's one executable.
//   avenida play            plays the game
//   avenida run SCENE ...   the headless runner (docs/headless.md)
//   avenida check FILE...   prints every error of the given scene and template files
#include "app/headless_runner.h"
#include "app/play.h"
#include "engine/core/paths.h"
#include "engine/scene/content_checks.h"
#include "engine/scene/scene_manager.h"

#include <iostream>
#include <string>
#include <vector>

namespace av {
// The name is only declared here; the linker needs version.cpp's definition, with the same
// namespace and the same const pointer type.
extern const char* const version_text; // version.cpp, written by the build
}

namespace {

// A raw string, so quotes and line breaks are printed just as they stand, and it ends in a line
// break of its own. The defaults and ranges in it are plain text that nothing ties to the option
// parsers: whoever changes an option has to change it here too.
const char* usage = R"(Usage: avenida COMMAND [OPTIONS]

Commands:
  play                  play the game
  run SCENE [OPTIONS]   run a scene headless and write a JSON state dump
  check FILE...         print every error of the given scene or template files;
                        exits 1 when there is one
  --help                this text
  --version             the game's version (and the git revision it was built from)

Options of play (see docs/headless.md):
  --scene NAME|FILE     the scene to start in (default: menu)
  --fullscreen          start on the full screen (F11 switches)
  --headless            no window even where there is a display: the demo's
                        autopilot plays from the menu to a paid delivery
  --prefs FILE          preference store (default: the user's; the headless
                        demo uses a temporary one of its own)
  --locale NAME, --log FILE   as for run
  --seed N              seed of the random generator (the demo's default: 0)
  --threads N           threads for the town's traffic (default: one a core);
                        the game is the same at every count
  --dev-keys            developer shortcuts: "e" adds a million to the balance,
                        "t" takes it away, "b" at the dealer clears every purchase
  --record FILE         write the session as a recording for
                        run - --script FILE (F9 in the game saves one too)
  --replay FILE         show a recording in the window: space pauses, 1, 2
                        and 4 set the speed, C frees the camera
Options of the headless demo:
  --pictures DIR        where its pictures go (default: the user's state
                        folder, avenida/demo/)
  --no-pictures         none
  --picture-every S     a picture every S game seconds (default 10; 0: only at
                        the steps worth a look)
  --picture-size WxH    the pictures' size (default 1280x720)
  --time-limit S        game seconds before a stuck demo gives up with exit
                        code 1 (default 300)
  --driver analog|keys  how the autopilot drives: analog controls (default), or
                        nothing but a player's keys, deciding ten times a second
                        and acting 0.2 s later
  --dt SECONDS          the frame step in game seconds (default 1/60)

Options of run (see docs/headless.md):
  --frames N            frames to run (default 60)
  --seconds S           or seconds of game time to run, at the frame step
  --dt SECONDS          the fixed frame step (default 1/60)
  --seed N              seed of the random generator (default 0)
  --threads N           threads for the town's traffic (default: one a core)
  --script FILE         input script, JSON lines
  --dump FILE           where the dump goes (default: standard output)
  --dump-at N,M,...     also dump after these frames
  --screenshot N:FILE   also render a PNG picture after frame N (OpenGL, off screen);
                        may be given more than once
  --screen-size WxH     the pictures' size (default 1280x720)
  --prefs FILE          preference store (also AVENIDA_PREFS; default: the user's)
  --locale NAME         number and currency formats, e.g. pt_BR, en_US
  --log FILE            log file (default: the user's state folder)
  --dev-keys            developer shortcuts, as for play

SCENE is a scene of the game (content/scenes/NAME.json) or a scene file; "-" takes
the scene of the recording given with --script, which replays it to its last frame
and exits 3 when the replay's state differs from the recorded one.
)";

// Goes through all the files even after one has failed, so a single call lists everything. Errors,
// warnings and "ok" lines go to standard output; only the complaint about missing arguments goes
// to standard error. Returns 2 with no files, 1 when a file had an error, otherwise 0.
int check(const std::vector<std::string>& files)
{
    if (files.empty()) {
        std::cerr << "avenida check: name the scene or template files to check\n";
        return 2;
    }
    // One world and one scene manager serve all the files of a call. The manager is built on the
    // world, so it is declared second and destroyed first.
    av::World world;
    av::SceneManager scenes(world);
    bool clean = true;
    for (const std::string& f : files) {
        // An empty list means the file passed. The content checks further down run only then, so
        // they never see a file that already has errors.
        auto errors = scenes.check(f);
        for (auto& e : errors)
            std::cout << e.text() << "\n";
        // Warnings from the game's content checks; they do not fail the check.
        if (errors.empty())
            for (auto& w : av::content_checks::run(world, scenes, f))
                std::cout << w.text() << "\n";
        // Warnings do not take the "ok" away. With a.json failing and b.json giving one warning,
        // the output is a.json's errors, b.json's warning, "b.json: ok", and the exit code is 1.
        if (errors.empty())
            std::cout << f << ": ok\n";
        // Once false it stays false, so a good file after a bad one cannot turn the result back to
        // 0.
        clean = clean && errors.empty();
    }
    return clean ? 0 : 1;
}

}

// Help and version are answered before the content is looked up, so they work without it. Anything
// else needs the content first; even an unknown command reports missing content before it is
// called unknown.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // A bare call prints the same text as --help but counts as wrong usage and returns 2, so a
    // script that forgot the command notices. The empty test comes first because args[0] needs an
    // element.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << usage;
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--version") {
        std::cout << "avenida " << av::version_text << "\n";
        return 0;
    }
    const av::ContentSearch content = av::find_content();
    if (!content.found) {
        std::cerr << "avenida: " << content.failure() << "\n";
        return 1;
    }
    // Set before any command is run or its options are parsed; `found` may be dereferenced here
    // because the test above has returned when it is empty.
    av::set_content_root(*content.found);
    // A copy, not a reference: the erase below moves the next argument into args[0]. From "run
    // menu --frames 10", command keeps "run" and args becomes "menu", "--frames", "10".
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "run") {
        av::RunOptions options;
        // The parser returns its complaint as text, with "" for success. Bad options end in 2,
        // while run_headless's own result goes out unchanged as the exit code.
        if (std::string problem = av::parse_run_options(args, options); !problem.empty()) {
            std::cerr << "avenida run: " << problem << "\n";
            return 2;
        }
        return av::run_headless(options);
    }
    if (command == "check")
        return check(args);
    if (command == "play")
        return av::play(args);
    std::cerr << "avenida: unknown command " << command << " (avenida --help lists them)\n";
    return 2;
}
