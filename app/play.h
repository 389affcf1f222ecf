#pragma once
#include <string>
#include <vector>

namespace av {

// Plays the game in a window where there is a display: from the menu (or the scene of
// --scene) until the window is closed. Where there is no display, or no window can
// be opened, it runs a headless demo of the money scene: it clicks the bonus button
// and prints what the labels show.
int play(const std::vector<std::string>& args);

}
