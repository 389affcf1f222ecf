/*
 * Maps an SDL keycode to the lower-case name the game knows it by, trying the keypad first, then
 * printable ASCII, then SDL's own name.
 */
#include "engine/app/key_names.h"

#include <SDL.h>

namespace av {

std::string key_name(SDL_Keycode key)
{
    // SDL numbers the keypad 1 to 9 in a row with 0 after 9, so SDLK_KP_7 gives 6 + 1, "[7]", and
    // 0 needs its own case.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return "[" + std::to_string(key - SDLK_KP_1 + 1) + "]";
    switch (key) {
    case SDLK_KP_0: return "[0]";
    case SDLK_KP_ENTER: return "enter";
    case SDLK_KP_PERIOD: return "[.]";
    case SDLK_KP_PLUS: return "[+]";
    case SDLK_KP_MINUS: return "[-]";
    case SDLK_KP_MULTIPLY: return "[*]";
    case SDLK_KP_DIVIDE: return "[/]";
    default: break;
    }
    // Printable keys by their character, as the layout gives it.
    if (key > 32 && key < 127) {
        const char c = static_cast<char>(key);
        return std::string(1, (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
    }
    // Space (32) falls just outside the printable range above, so it is named here as "space" and
    // not " ".
    std::string name = SDL_GetKeyName(key); // "Space", "Left Shift", "F11", "Ç"
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

}
