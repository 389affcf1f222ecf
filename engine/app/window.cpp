#include "engine/app/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sched.h>
#include <string>
#include <vector>

namespace av {

namespace {

// Mesa loads its driver with the first context and unloads it with the last, so a
// window opened after another one closed (a test after a test, the runner's
// screenshots) would load and compile it again. It stays loaded to the end of the
// process, where leak checkers can also still name its code.
void keep_gl_driver_loaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                         std::strstr(name, "libEGL_mesa") || std::strstr(name, "libGLX_mesa")))
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& name : drivers)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// Mesa's software rasterizer starts a thread a core and wakes every one of them for
// each framebuffer a frame draws into (the shadow map, the 3D picture, the window),
// each waking costing the thread some 50 microseconds of CPU even where it finds
// nothing to draw, and each thread fetching into its own cache the triangles and
// textures of the tiles it takes. Past eight threads a frame of the town costs more
// CPU the more threads there are and comes little sooner, if at all: on a 15-core
// machine a low frame costs some 15 % more at 15 than at 8 and comes no sooner, a
// high one a tenth sooner, far above what the level needs. A machine of eight
// cores or fewer keeps the driver's own count, and a count the player set
// (LP_NUM_THREADS, which only Mesa's software drivers read) stays as it is. The cores
// are those the process may run on, as the driver counts them (a process held to four
// keeps four threads). Read when the driver is loaded, so set before SDL's video starts.
void limit_software_rasterizer_threads()
{
    constexpr int most = 8;
    cpu_set_t usable;
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > most)
        setenv("LP_NUM_THREADS", std::to_string(most).c_str(), 0);
}

// With its last window SDL goes as a whole, its connection to the session bus too.
void quit_sdl_when_unused()
{
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error)
{
    // Mesa's software rasterizer mallocs and frees its working memory every frame. By
    // default glibc hands the top of the heap back after each frame and faults it in
    // again at the next: a third of a low-quality frame. Freed memory stays now.
    static const bool heap_kept = [] {
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
        return true;
    }();
    (void)heap_kept;
    limit_software_rasterizer_threads();
    if (options.offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen"); // an SDL_VIDEODRIVER of the environment wins
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL cannot start its video: ") + SDL_GetError();
        quit_sdl_when_unused();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    // SDL falls back to drivers without a screen when the display cannot be reached;
    // a window meant to be seen is no window there.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (options.visible && (driver == "offscreen" || driver == "dummy")) {
        error = "no display to open a window on (SDL's video driver is " + driver + ")";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // the renderer draws into framebuffers of its own
    Uint32 flags = SDL_WINDOW_OPENGL | (options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
    if (!w->m_window) {
        error = std::string("SDL cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (!w->m_context) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->m_window, w->m_context);
    keep_gl_driver_loaded();
    if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    if (!options.vsync)
        SDL_GL_SetSwapInterval(0);
    return w;
}

Window::~Window()
{
    if (m_context)
        SDL_GL_DeleteContext(m_context);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    quit_sdl_when_unused();
}

DrawableSize Window::drawable_size() const
{
    DrawableSize s;
    SDL_GL_GetDrawableSize(m_window, &s.width, &s.height);
    return s;
}

DrawableSize Window::window_size() const
{
    DrawableSize s;
    SDL_GetWindowSize(m_window, &s.width, &s.height);
    return s;
}

void Window::swap() { SDL_GL_SwapWindow(m_window); }

void Window::make_current() { SDL_GL_MakeCurrent(m_window, m_context); }

bool Window::fullscreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::set_fullscreen(bool on) { SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

bool display_available()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v)
            return true;
    return false;
}

}
