#pragma once
// The windowed game: the window, the renderer and the interface's input around a
// world, and the frame loop with real time. Each frame: SDL's events (keys into the
// world's keyboard, pointers and typing into the interface), the world's frame of
// the time that really passed, then the picture and the swap.
// F11 switches between the window and the full screen. While it is open, on-screen
// pedals (HoldButton) are held by the pointers and fingers on their buttons.
#include "engine/app/ui_input.h"
#include "engine/app/window.h"
#include "engine/render/opengl/gl_renderer.h"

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
    // One frame of `seconds`: events, the world's frame, the picture. False once the
    // player has closed the window.
    bool frame(float seconds);
    // One SDL event, as the frame reads them.
    void handle(const SDL_Event& event);
    bool closed() const { return m_closed; }

    Window& window() { return *m_window; }
    GlRenderer& renderer() { return *m_renderer; }
    UiInput& ui() { return m_ui; }

private:
    Vec2 to_pixels(float x, float y) const;
    void sync_text_input();

    World& m_world;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<GlRenderer> m_renderer;
    UiInput m_ui;
    bool m_closed = false;
    bool m_text_input = false;
    double m_clock = 0.0; // real seconds since opening, for the caret
};

}
