#pragma once
// `avenida play --replay FILE`: a recording (docs/headless.md) shown in the window at
// its recorded pace, played as the headless runner plays it, on a preference store of
// its own. Space pauses and goes on; 1, 2 and 4 set the speed; C frees the camera:
// the mouse turns it while its right button is held, W A S D move it, Q and E lower
// and raise it, shift makes it faster; C again gives the game's camera back. The
// window's title tells the speed and the frame. Closing the window ends it.
#include "app/game_session.h"

#include <filesystem>

namespace av {

// Returns the exit code: 0, 1 when the scene does not load or no window opens, 2 when
// the file is no recording, 3 when the replay left the recorded state (told on
// standard error, as the runner tells it).
int watch_recording(const std::filesystem::path& file, const SessionOptions& options, bool fullscreen);

}
