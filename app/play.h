#pragma once
#include <string>
#include <vector>

namespace av {

// Plays the game. Until the window exists this is a headless demo of the money
// scene: it clicks the bonus button and prints what the labels show.
int play(const std::vector<std::string>& args);

}
