#pragma once
// A recording of a played session: the headless runner's input script
// (docs/headless.md) of what the player did, frame by frame, so that
// `avenida run - --script FILE` plays the same session again. Only changes are
// written: the frame step when it changes, keys as they go down and up, the game
// controller's axes as they move, the interface's pointer presses, drags and
// releases, typing, resizes, and the frame at which each download reached the game;
// every few seconds, and at the end, the session's state to check a replay against.
// The file is flushed after every frame that wrote something, so that a crash keeps
// what was played. The whole session is also kept in memory, for saving it on demand.
#include "app/input_script.h"
#include "engine/app/game_window.h"
#include "engine/app/ui_input.h"
#include "engine/core/world.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace av {

class SessionRecorder {
public:
    explicit SessionRecorder(const RecordingHeader& header);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Also writes to the file as the session goes; false with the reason when it cannot.
    bool write_to(const std::filesystem::path& file, std::string& error);

    // What reaches the game before its next frame: the interface's input, a click on a
    // button by its path (the demo's autopilot clicks so).
    void ui(const UiEvent& event);
    void click(const std::string& path);
    // Just before the world's frame of `step` seconds: the frame's input as the world
    // holds it now (keys, the game controller) and what came in since the last frame.
    void before_frame(World& world, double step);
    // During the frame: a download's result reached the game.
    void download(const std::string& url);
    // Just after the frame: now and then the session's state.
    void after_frame(World& world);
    // The session's last state, as the recording's last line.
    void finish(World& world);

    // Records the window's session: its interface's input and its frames. `on_f9`
    // runs at a frame in which F9 went down.
    void attach_to(GameWindow& window, World& world, std::function<void()> on_f9 = {});

    // The session so far as a recording of its own, with its state now at the end (F9).
    bool save(const std::filesystem::path& file, World& world, std::string& error) const;

    unsigned long long frames() const { return m_frame; }
    static constexpr unsigned long long state_every = 300; // frames between two state lines

private:
    void line(std::string text);
    void key_lines(const Keyboard& keys);
    void gamepad_lines(const Gamepad& pad);

    RecordingHeader m_header;
    std::FILE* m_file = nullptr;
    std::vector<std::string> m_lines; // the whole session, for save()
    std::vector<std::string> m_pending; // the interface's input before the coming frame
    unsigned long long m_frame = 0;     // the frame under way, or the last one
    double m_step = 0.0;                // the last step written
    Size m_window;
    std::set<std::string, std::less<>> m_held; // the keys held as the last frame ended
    Gamepad m_pad;
    bool m_finished = false;
};

}
