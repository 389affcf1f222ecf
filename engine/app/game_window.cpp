/*
 * Connects SDL to the world: run() turns real time into steps and calls frame(), which passes the
 * waiting events through handle(), advances the world and draws it. Each event is offered to the
 * gamepads first and then goes to the UI, the keyboard or the window itself. open() has to succeed
 * before frame() or run(), because both use the window and the renderer it creates. The time of
 * the last poll is kept between frames to place key events within the next one.
 */
#include "engine/app/game_window.h"
#include "engine/app/key_names.h"
#include "engine/core/world.h"
#include "engine/vehicle/vehicle_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace av {

GameWindow::GameWindow(World& world) : m_world(world), m_ui(world), m_gamepads(world)
{
    // On-screen pedals are held while a pointer or a finger holds their button.
    set_held_query([this](const Button& button) { return m_ui.held(button); });
}

GameWindow::~GameWindow()
{
    // The query captures this window, so it is cleared before the members it uses go away.
    set_held_query({});
    // Without a successful open() there is no renderer to take out. Otherwise the world must let
    // go of it before it is destroyed.
    if (m_renderer)
        m_world.remove_system(*m_renderer);
    m_renderer.reset(); // its GL objects go while the context lives
    m_window.reset();
}

bool GameWindow::open(const WindowOptions& options, std::string& error)
{
    m_window = Window::open(options, error);
    if (!m_window)
        return false;
    // The renderer needs the window's GL context, so it comes second. If its constructor throws,
    // the window is dropped again and the caller gets the message in error.
    try {
        m_renderer = std::make_unique<GlRenderer>();
    } catch (const std::exception& e) {
        error = e.what();
        m_window.reset();
        return false;
    }
    m_world.add_system(*m_renderer);
    SDL_StopTextInput(); // on only while an input field has the keyboard
    const DrawableSize size = m_window->drawable_size();
    m_ui.set_window_size(size.width, size.height);
    return true;
}

Vec2 GameWindow::to_pixels(float x, float y) const
{
    // Mouse events come in window units, which a high-density screen makes smaller
    // than pixels.
    const DrawableSize d = m_window->drawable_size(), w = m_window->window_size();
    // A drawable 1600 pixels wide in a window of 800 units gives 2, so x = 100 becomes 200. A zero
    // size falls back to 1 instead of dividing by zero.
    const float sx = w.width > 0 ? static_cast<float>(d.width) / static_cast<float>(w.width) : 1.0f;
    const float sy = w.height > 0 ? static_cast<float>(d.height) / static_cast<float>(w.height) : 1.0f;
    return {x * sx, y * sy};
}

void GameWindow::sync_text_input()
{
    const bool typing = m_ui.typing();
    // SDL is called only when the state changes; m_text_input remembers what it was last told.
    if (typing == m_text_input)
        return;
    m_text_input = typing;
    if (typing)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void GameWindow::handle(const SDL_Event& e, double at)
{
    if (m_gamepads.handle(e))
        return;
    Keyboard& keys = m_world.keyboard();
    switch (e.type) {
    case SDL_QUIT: m_closed = true; break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            m_closed = true;
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys let go while the window was away would otherwise stay held.
            keys.clear();
            m_ui.release_all();
        }
        break;
    case SDL_KEYDOWN: {
        const std::string name = key_name(e.key.keysym.sym);
        // Repeats are ignored, or holding the key would flip fullscreen back and forth.
        if (name == "f11" && !e.key.repeat)
            m_window->set_fullscreen(!m_window->fullscreen());
        if (m_ui.typing()) {
            if (name == "v" && (e.key.keysym.mod & KMOD_CTRL)) {
                if (char* clip = SDL_GetClipboardText()) {
                    // The clipboard text belongs to the caller and has to be given back with
                    // SDL_free.
                    m_ui.text(clip);
                    SDL_free(clip);
                }
                break;
            }
            // A key the input field uses does not reach the game's keyboard.
            if (m_ui.key(name))
                break;
        }
        // Repeats do reach the input field above, but the game sees one press for each time a key
        // goes down.
        if (!e.key.repeat)
            keys.press(name, at);
        break;
    }
    // Releases go through even while typing, so a key held when the field took over does not stay
    // down.
    case SDL_KEYUP: keys.release(key_name(e.key.keysym.sym), at); break;
    case SDL_TEXTINPUT: m_ui.text(e.text.text); break;
    // Touches also arrive as mouse events of SDL_TOUCH_MOUSEID; they are taken as touches.
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            m_ui.pointer_down(0, to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            m_ui.pointer_up(0, to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            m_ui.pointer_move(0, to_pixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const DrawableSize d = m_window->drawable_size();
        // SDL gives finger positions as 0..1 of the window, so they scale by the pixel size
        // directly and not through to_pixels.
        const Vec2 at(e.tfinger.x * static_cast<float>(d.width), e.tfinger.y * static_cast<float>(d.height));
        // Pointer 0 is the mouse; fingers get 1 to 65536 and cannot collide with it.
        const int pointer = 1 + static_cast<int>(e.tfinger.fingerId & 0xFFFF);
        if (e.type == SDL_FINGERDOWN)
            m_ui.pointer_down(pointer, at);
        else if (e.type == SDL_FINGERMOTION)
            m_ui.pointer_move(pointer, at);
        else
            m_ui.pointer_up(pointer, at);
        break;
    }
    default: break;
    }
    sync_text_input();
}

bool GameWindow::frame(float seconds)
{
    const DrawableSize size = m_window->drawable_size();
    m_ui.set_window_size(size.width, size.height);
    // The events came in while the last frame was shown, the span of real time that
    // this frame's `seconds` stand for: each goes as far into the frame as it came.
    const std::uint32_t now = SDL_GetTicks();
    const double span = static_cast<double>(now - m_last_poll);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // With the last poll at 1000 ms and this one at 1016, an event stamped 1004 gets 0.25 of
        // the frame. The signed cast makes an event older than the last poll negative, which
        // clamps to 0, where the unsigned difference would be huge. The first poll has no earlier
        // one to measure from and uses 0.
        const double part = span > 0.0 && m_last_poll != 0
                                ? std::clamp(static_cast<double>(static_cast<std::int32_t>(e.common.timestamp - m_last_poll)) / span, 0.0, 1.0)
                                : 0.0;
        handle(e, part * seconds);
    }
    m_last_poll = now;
    // Closing ends the loop before the world advances or anything is drawn; a quit the world
    // requests still shows its last frame.
    if (m_closed)
        return false;
    if (before_world_frame)
        before_world_frame(seconds);
    m_world.frame(seconds);
    if (after_world_frame)
        after_world_frame();
    draw(seconds);
    return !m_world.quit_requested();
}

void GameWindow::draw(float seconds)
{
    const DrawableSize size = m_window->drawable_size();
    m_clock += seconds;
    m_renderer->set_interaction(m_ui.interaction(), static_cast<float>(m_clock));
    m_renderer->render(m_world, size.width, size.height);
    m_window->swap();
}

double GameWindow::step_after(double real_seconds, double& carry)
{
    // Returns whole units only and leaves the remainder in carry for the next call, so no time is
    // lost. With 0.25 units carried and 2.5 elapsed, the step is 2 units and 0.75 stay.
    carry += real_seconds;
    const double step = std::floor(carry / step_unit) * step_unit;
    carry -= step;
    return step;
}

void GameWindow::run()
{
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    // No time has been measured before the first frame, so it gets a fixed four units.
    double step = 4 * step_unit, carry = 0.0;
    while (frame(static_cast<float>(step))) {
        for (;;) {
            const Uint64 now = SDL_GetPerformanceCounter();
            step = step_after(static_cast<double>(now - last) / ticks, carry);
            // Moves on in every pass, also when the step is 0: the time waited is already in carry
            // and would otherwise count twice.
            last = now;
            if (step > 0.0)
                break;
            SDL_Delay(1); // faster than 240 frames a second: the next frame waits for its step
        }
    }
}

}
