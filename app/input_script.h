#pragma once
// The headless runner's input script: JSON lines, each an event at a frame.
//   {"frame": 1, "key_down": "e"}          the key goes down and stays held
//   {"frame": 5, "key_up": "e"}            the key is let go
//   {"frame": 3, "key_held": "s", "frames": 10}  held for 10 frames (default 1), down at the first
//   {"frame": 2, "click": "Canvas/Bonus"}  a click on the button of that object
//   {"frame": 4, "slider": "Canvas/Altura", "value": 0.5}
//   {"frame": 5, "drag": "Canvas/Altura", "to": 1.0}   the pointer drags it to its right end
//   {"frame": 6, "type": "Canvas/Url", "text": "http://..."}   replaces the field's text
//   {"frame": 7, "move": "Player", "by": [0, 0, 5]}            a move in world space
//   {"frame": 8, "teleport": "Player", "position": [1, 0, 2], "rotation": [0, 90, 0]}
// Blank lines and lines starting with "#" or "//" are skipped.
#include "engine/math/math.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace av {

struct ScriptEvent {
    enum class Kind { KeyDown, KeyUp, KeyHeld, Click, Slider, Drag, Type, Move, Teleport };
    int line = 0;
    unsigned long long frame = 0;
    Kind kind = Kind::Click;
    std::string target; // key name or object path
    int frames = 1;     // KeyHeld
    float value = 0.0f; // Slider: the value; Drag: where along the slider, 0 to 1
    std::string text;   // Type
    Vec3 vector{0.0f};  // Move: by; Teleport: position
    std::optional<Vec3> rotation;
};

struct ParsedScript {
    std::vector<ScriptEvent> events; // in frame order, then line order
    std::string error;               // "script.jsonl:3: ..." when a line is wrong
};

ParsedScript parse_script(const std::string& text, const std::string& file_name);
ParsedScript read_script(const std::filesystem::path& file);

}
