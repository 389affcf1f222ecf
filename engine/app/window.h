#pragma once
// The game's window on SDL2, with an OpenGL 3.3 core context made current on it.
// Off screen (SDL's offscreen video driver) the same code renders with no display:
// screenshots of the headless runner, picture tests.
#include <memory>
#include <string>

struct SDL_Window;

namespace av {

struct WindowOptions {
    std::string title = "Avenida";
    int width = 1280;
    int height = 720;
    bool visible = true; // a visible window needs a display: SDL's offscreen driver does not do
    bool resizable = true;
    bool fullscreen = false;
    // Uses SDL's offscreen driver unless SDL_VIDEODRIVER names another.
    bool offscreen = false;
    bool vsync = true;

    // A window that no one sees, for pictures made off screen: SDL's offscreen driver,
    // drawing as fast as it can.
    static WindowOptions hidden(int width, int height)
    {
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.visible = false;
        o.offscreen = true;
        o.vsync = false;
        return o;
    }
};

struct DrawableSize {
    int width = 0;
    int height = 0;
};

class Window {
public:
    // Null, with the reason in `error`, where no window or no OpenGL 3.3 context can be had.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return m_window; }
    // The framebuffer's size in pixels, and the window's in the units of mouse events.
    DrawableSize drawable_size() const;
    DrawableSize window_size() const;
    void swap();
    // Makes this window's context the current one again (after another window's).
    void make_current();
    bool fullscreen() const;
    void set_fullscreen(bool on);

private:
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
};

// Whether a display is there to open a window on ($DISPLAY or $WAYLAND_DISPLAY).
bool display_available();

}
