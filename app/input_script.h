#pragma once
// The headless runner's input script: JSON lines, each an event at a frame.
//   {"frame": 1, "key_down": "e"}          the key goes down and stays held
//   {"frame": 5, "key_up": "e"}            the key is let go
//   {"frame": 5, "key_up": "e", "at": 0.01}   that far into the frame's time (seconds)
//   {"frame": 3, "key_held": "s", "frames": 10}  held for 10 frames (default 1), down at the first
//   {"frame": 2, "click": "Canvas/Bonus"}  a click on the button of that object
//   {"frame": 4, "slider": "Canvas/Altura", "value": 0.5}
//   {"frame": 5, "drag": "Canvas/Altura", "to": 1.0}   the pointer drags it to its right end
//   {"frame": 6, "type": "Canvas/Url", "text": "http://..."}   replaces the field's text
//   {"frame": 7, "move": "Player", "by": [0, 0, 5]}            a move in world space
//   {"frame": 8, "teleport": "Player", "position": [1, 0, 2], "rotation": [0, 90, 0]}
// What a recording of a played session adds (docs/headless.md):
//   {"recording": 1, "scene": "menu", "seed": 7, "window": [1280, 720]}   its first line
//                                          ("dev_keys": true when played with --dev-keys;
//                                          "preferences": {KEY: VALUE} the store as it began)
//   {"frame": 1, "dt": 0.0166}             the frame step from this frame on
//   {"frame": 9, "pointer_down": [640, 360], "window": [1280, 720]}   also _move, _up;
//                                          "pointer": N for a finger (0, the mouse, when absent)
//   {"frame": 9, "typed": "abc"}           text typed into the field with the keyboard
//   {"frame": 9, "field_key": "backspace"} an editing key for that field
//   {"frame": 9, "focus_lost": true}       the window lost the focus: every pointer let go
//   {"frame": 9, "resize": [800, 600]}     the window's new size
//   {"frame": 9, "gamepad": "steer", "value": -0.5}   also "throttle" and "brake", 0 to 1
//   {"frame": 9, "download": "http://..."} the next download of that address reaches the game
//   {"frame": 9, "state": {...}}           the game's state after that frame, to compare with
// Blank lines and lines starting with "#" or "//" are skipped.
#include "engine/math/math.h"
#include "engine/scene/load_context.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace av {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct ScriptEvent {
    enum class Kind {
        KeyDown, KeyUp, KeyHeld, Click, Slider, Drag, Type, Move, Teleport,
        Step, PointerDown, PointerMove, PointerUp, Typed, FieldKey, FocusLost, Resize, Gamepad, Download, State
    };
    int line = 0;
    unsigned long long frame = 0;
    Kind kind = Kind::Click;
    std::string target; // key name or object path
    int frames = 1;     // KeyHeld
    double at = 0.0;    // KeyDown, KeyUp: seconds into the frame
    float value = 0.0f; // Slider: the value; Drag: where along the slider, 0 to 1
    std::string text;   // Type
    Vec3 vector{0.0f};  // Move: by; Teleport: position
    std::optional<Vec3> rotation;
    double step = 0.0;          // Step
    Vec2 point{0.0f};           // Pointer*: window pixels from the top left
    int pointer = 0;            // Pointer*: 0 the mouse, else a finger
    std::optional<Size> window; // Pointer*: the window's size then
    Size size;                  // Resize
    Json state;                 // State
};

// The first line of a recording.
struct RecordingHeader {
    std::string scene;
    unsigned long long seed = 0;
    Size window;
    bool developer_keys = false; // "dev_keys": true, played with --dev-keys
    std::vector<std::pair<std::string, float>> preferences; // the store's keys as the session began
};

struct ParsedScript {
    std::vector<ScriptEvent> events; // in frame order, then line order
    std::string error;               // "script.jsonl:3: ..." when a line is wrong
    std::optional<RecordingHeader> recording;
};

ParsedScript parse_script(const std::string& text, const std::string& file_name);
ParsedScript read_script(const std::filesystem::path& file);

}
