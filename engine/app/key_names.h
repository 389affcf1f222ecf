#pragma once
// SDL's keys by the names the game reads them with: "a" to "z", "0" to "9", "space",
// "left", "right", "up", "down", "escape", "return", "backspace", "tab", "f1" to
// "f12", "left shift", "right ctrl", "[0]" to "[9]" on the keypad, ...
#include <SDL_keycode.h>

#include <string>

namespace av {

std::string key_name(SDL_Keycode key);

}
