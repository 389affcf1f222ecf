#pragma once
// The game played with no window: the demo's autopilot (app/demo_autopilot.h) plays
// from the first scene, at a fixed frame step of game time, until the mail job is
// paid or the time limit passes. Pictures rendered off screen go to a folder every
// few seconds of game time and at each step worth a look; where no OpenGL context
// can be had the demo runs without them. A summary ends the run.
#include "app/demo_autopilot.h"
#include "app/game_session.h"

#include <filesystem>
#include <optional>
#include <string>

namespace av {

struct HeadlessPlayOptions {
    SessionOptions session; // no preference store given: a temporary one
    std::string scene = "menu";
    Autopilot::Driver driver = Autopilot::Driver::Analog;
    double frame_step = 1.0 / 60.0; // game seconds
    std::filesystem::path pictures; // empty: $XDG_STATE_HOME/avenida/demo/
    bool take_pictures = true;
    double picture_every = 10.0; // game seconds; 0: only at the steps
    double time_limit = 300.0;   // game seconds
    int picture_width = 1280;
    int picture_height = 720;
    std::optional<std::filesystem::path> record; // the session as a recording (docs/headless.md)
};

// Returns the exit code: 0 once the job is paid, 1 when the scene does not load or
// the time limit passed first.
int play_headless(const HeadlessPlayOptions& options);

}
