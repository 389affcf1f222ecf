#pragma once
// The demo's driver with nothing but a player's keys: W, A, S, D and space. Ten
// times a second it looks at the car and decides which keys to hold, and its hands
// carry the decision out 0.2 s later, as a person's would. What it wants comes from
// the route driver (analog controls); the keys only switch, so it chooses the keys
// whose eased controls come nearest to what it wants. It knows how the car eases
// them (the car's key ramps, as a player learns them) and the keys it has pressed,
// and so where the controls will be when its hands act.
#include "engine/vehicle/vehicle_input.h"

#include <deque>
#include <functional>
#include <set>
#include <string>

namespace av {

class Keyboard;

class KeysDriver {
public:
    static constexpr double decide_every = 0.1; // seconds of game time
    static constexpr double reaction = 0.2;     // from a decision to the hands acting on it

    KeysDriver(Keyboard& keyboard, KeyRamps ramps);

    // Before a frame that starts at game time `now` and lasts `seconds`: decides if a
    // decision is due (asking `wanted` for the controls it would like now), and
    // presses and lets go the keys of the decisions whose moment falls in the frame,
    // at that moment into the frame.
    void before_frame(double now, double seconds, const std::function<DriverControls()>& wanted);
    // Lets go of every key at the coming frame's start.
    void let_go();

private:
    struct Decision {
        double at = 0.0; // when the hands carry it out
        DriverControls keys;
    };

    DriverControls choose(const DriverControls& wanted, double acts_at);
    DriverControls eased_until(double until) const;
    void act(const DriverControls& keys, double at);

    Keyboard& m_keyboard;
    KeyRamps m_ramps;
    bool m_started = false;
    double m_next_decision = 0.0;
    std::deque<Decision> m_pending; // decided, not yet carried out
    // The keys' eased controls as the car has them at m_eased_at, with the keys held
    // from then on.
    DriverControls m_eased;
    DriverControls m_held;
    double m_eased_at = 0.0;
    std::set<std::string> m_pressed;
    float m_steer_short = 0.0f, m_pedal_short = 0.0f; // what the keys fell short of the wishes by, so far
};

}
