#include "engine/app/gamepad_input.h"
#include "engine/core/world.h"

#include <SDL.h>

#include <cmath>

namespace av {
namespace {

// A stick at rest is rarely at exactly 0: a dead zone around the centre, and the rest
// of the travel spread over the whole range so that the first bit past it is gentle.
float past_dead_zone(Sint16 raw, float dead_zone)
{
    const float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    const float magnitude = std::abs(v);
    if (magnitude <= dead_zone)
        return 0.0f;
    return std::copysign((magnitude - dead_zone) / (1.0f - dead_zone), v);
}

constexpr float stick_dead_zone = 0.15f;
constexpr float trigger_dead_zone = 0.05f;

}

GamepadInput::GamepadInput(World& world) : m_world(world)
{
    // Controllers present now arrive as "added" events at the first poll.
    m_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

GamepadInput::~GamepadInput()
{
    for (auto& [id, controller] : m_controllers)
        SDL_GameControllerClose(controller);
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) // the window went first: SDL goes as a whole
        SDL_Quit();
}

std::string GamepadInput::key_of(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "space";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "q";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "e";
    case SDL_CONTROLLER_BUTTON_START: return "escape";
    default: return "";
    }
}

// The axes at rest and the buttons' keys let go, as when a controller goes away.
void GamepadInput::let_go()
{
    m_world.gamepad() = {};
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (const std::string key = key_of(b); !key.empty())
            m_world.keyboard().release(key);
}

bool GamepadInput::handle(const SDL_Event& e)
{
    Gamepad& pad = m_world.gamepad();
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
            m_controllers[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = m_controllers.find(e.cdevice.which); it != m_controllers.end()) {
            SDL_GameControllerClose(it->second);
            m_controllers.erase(it);
            let_go();
        }
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            pad.steer = past_dead_zone(e.caxis.value, stick_dead_zone);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            pad.throttle = past_dead_zone(e.caxis.value, trigger_dead_zone);
        else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
            pad.brake = past_dead_zone(e.caxis.value, trigger_dead_zone);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const std::string key = key_of(e.cbutton.button); !key.empty()) {
            if (e.type == SDL_CONTROLLERBUTTONDOWN)
                m_world.keyboard().press(key);
            else
                m_world.keyboard().release(key);
        }
        return true;
    default: return false;
    }
}

}
