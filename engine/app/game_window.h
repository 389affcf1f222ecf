#pragma once
// The windowed game: the window, the renderer and the interface's input around a
// world, and the frame loop with real time. Each frame: SDL's events (keys into the
// world's keyboard, pointers and typing into the interface), the world's frame of
// the time that really passed, then the picture and the swap.
// F11 switches between the window and the full screen. While it is open, on-screen
// pedals (HoldButton) are held by the pointers and fingers on their buttons, and game
// controllers drive (engine/app/gamepad_input.h).
//
// The game's step is the real time that passed, in whole 1/240 s: what is left over
// goes into the next frame, so game time keeps up with real time, and a frame rate
// that holds steady gives the same step frame after frame (a recording only writes
// steps that change).
#include "engine/app/gamepad_input.h"
#include "engine/app/ui_input.h"
#include "engine/app/window.h"
#include "engine/render/opengl/gl_renderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace av {

class World;

class GameWindow {
public:
    explicit GameWindow(World& world);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Opens the window and its renderer; false with the reason where there is none.
    bool open(const WindowOptions& options, std::string& error);

    // Runs frames until the window is closed.
    void run();
    // The step for a frame after `real_seconds` more of real time, with the time left
    // over from earlier frames in `carry`; 0 until a whole step has passed.
    static double step_after(double real_seconds, double& carry);
    static constexpr double step_unit = 1.0 / 240.0;
    // One frame of `seconds`: events, the world's frame, the picture. False once the
    // player has closed the window.
    bool frame(float seconds);
    // The picture of the world as it is, `seconds` of real time after the last one.
    void draw(float seconds);
    // One SDL event, as the frame reads them; `at`: how far into the coming frame's
    // time it happened, in seconds (the keys' changes reach the physics ticks then).
    void handle(const SDL_Event& event, double at = 0.0);
    bool closed() const { return m_closed; }

    Window& window() { return *m_window; }
    GlRenderer& renderer() { return *m_renderer; }
    UiInput& ui() { return m_ui; }
    GamepadInput& gamepads() { return m_gamepads; }

    // Called with the step just before each frame of the world, once its events are in,
    // and just after it (a recording of the session).
    std::function<void(double)> before_world_frame;
    std::function<void()> after_world_frame;

private:
    Vec2 to_pixels(float x, float y) const;
    void sync_text_input();

    World& m_world;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<GlRenderer> m_renderer;
    UiInput m_ui;
    GamepadInput m_gamepads;
    bool m_closed = false;
    bool m_text_input = false;
    double m_clock = 0.0; // real seconds since opening, for the caret
    std::uint32_t m_last_poll = 0; // SDL's milliseconds when the last frame read its events
};

}
