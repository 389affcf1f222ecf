#pragma once
#include <string>
#include <vector>

namespace av {

// Plays the game in a window where there is a display: from the menu (or the scene of
// --scene) until the window is closed. Where there is no display, or no window can
// be opened, or with --headless, the demo's autopilot plays it with no window
// (app/headless_play.h).
int play(const std::vector<std::string>& args);

}
