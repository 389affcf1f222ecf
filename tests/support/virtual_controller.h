/*
 * Attaches a virtual joystick with the full set of game controller axes and buttons, feeds it
 * input and detaches it on unplug or destruction. A failed attach or open leaves a null handle, so
 * test the object as a bool first; SDL's joystick subsystem must already be running.
 */
#pragma once
#include <SDL.h>

namespace av::test {

// SDL's virtual joystick stands in for a controller plugged in while the game runs.
class VirtualController {
public:
    VirtualController()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        m_joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    ~VirtualController() { unplug(); }
    explicit operator bool() const { return m_joystick != nullptr; }
    void axis(SDL_GameControllerAxis a, Sint16 value) { SDL_JoystickSetVirtualAxis(m_joystick, a, value); }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(m_joystick, b, down ? 1 : 0); }
    void unplug()
    {
        if (!m_joystick)
            return;
        // Device indices can shift, so the instance id, read while the handle is still open, finds
        // the device to detach.
        const SDL_JoystickID id = SDL_JoystickInstanceID(m_joystick);
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick* m_joystick = nullptr;
};

}
