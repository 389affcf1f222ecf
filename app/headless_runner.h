#pragma once
// The headless runner: a scene, a fixed frame step, a seed, an input script in and
// a JSON state dump out. The same scene, seed and script give the same dump.
#include "app/game_session.h"
#include "app/input_script.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace av {

// A picture of the game after a frame, rendered off screen with OpenGL.
struct Screenshot {
    unsigned long long frame = 0;
    std::filesystem::path file; // PNG
};

struct RunOptions {
    SessionOptions session;
    std::string scene;          // a catalogue name or a scene file
    unsigned long long frames = 60;
    double dt = 1.0 / 60.0;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> dump; // empty: standard output
    std::vector<unsigned long long> dump_at;
    std::vector<Screenshot> screenshots;
    int screen_width = 1280; // the screenshots' size, and the pointer's screen
    int screen_height = 720;
    // Given on the command line: a recording's header supplies them otherwise.
    bool frames_given = false;
    bool screen_size_given = false;
};

// Parses "run" arguments; returns what is wrong, or "".
std::string parse_run_options(const std::vector<std::string>& args, RunOptions& options);

// Returns the process exit code: 0, 1 when the scene does not load or a screenshot
// cannot be made, 2 for bad arguments or script, 3 when a recording's replay ends in
// another state than the recorded session's.
int run_headless(const RunOptions& options);

}
