#pragma once
// Game controllers through SDL's game controller API, plugged in or out at any time:
// the left stick steers, the right trigger is the throttle and the left one the
// brake (the world's Gamepad); A is the handbrake, the shoulder buttons the turn
// signals and Start the pause, as the keys "space", "q", "e" and "escape" are.
#include <map>
#include <string>

union SDL_Event;
struct _SDL_GameController;

namespace av {

class World;

class GamepadInput {
public:
    explicit GamepadInput(World& world);
    ~GamepadInput();
    GamepadInput(const GamepadInput&) = delete;
    GamepadInput& operator=(const GamepadInput&) = delete;

    // A controller's event; false for any other event.
    bool handle(const SDL_Event& event);
    std::size_t connected() const { return m_controllers.size(); }

    // The key a button reaches the game as, "" for none.
    static std::string key_of(int button);

private:
    void let_go();

    World& m_world;
    bool m_started = false;
    std::map<int, _SDL_GameController*> m_controllers; // by joystick instance
};

}
