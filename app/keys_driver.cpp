#include "app/keys_driver.h"
#include "engine/core/keyboard.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

// The keys that give these controls, each on or off.
std::set<std::string> keys_for(const DriverControls& c)
{
    std::set<std::string> keys;
    if (c.throttle > 0.0f)
        keys.insert("w");
    if (c.brake > 0.0f)
        keys.insert("s");
    if (c.steer < 0.0f)
        keys.insert("a");
    if (c.steer > 0.0f)
        keys.insert("d");
    if (c.handbrake)
        keys.insert("space");
    return keys;
}

}

KeysDriver::KeysDriver(Keyboard& keyboard, KeyRamps ramps) : m_keyboard(keyboard), m_ramps(ramps) {}

// The controls eased up to `until`, through the decisions still to be carried out.
DriverControls KeysDriver::eased_until(double until) const
{
    DriverControls eased = m_eased, held = m_held;
    double at = m_eased_at;
    for (const Decision& d : m_pending) {
        if (d.at >= until)
            break;
        eased = ease_keys(eased, held, m_ramps, static_cast<float>(d.at - at));
        held = d.keys;
        at = d.at;
    }
    return ease_keys(eased, held, m_ramps, static_cast<float>(std::max(0.0, until - at)));
}

// Of the keys a hand can hold (left, none or right; throttle, none or brake), the
// ones whose controls over the coming tenth of a second come nearest to what is
// wanted, counting what earlier choices fell short by: a steady wish for a little
// steering taps the key now and then.
DriverControls KeysDriver::choose(const DriverControls& wanted, double acts_at)
{
    const DriverControls from = eased_until(acts_at);
    // The controls' mean over the span with these keys held.
    auto mean = [&](const DriverControls& held) {
        constexpr int parts = 5;
        DriverControls c = from, sum;
        const float part = static_cast<float>(decide_every) / parts;
        for (int i = 0; i < parts; ++i) {
            c = ease_keys(c, held, m_ramps, part);
            sum.steer += c.steer / parts;
            sum.throttle += (c.throttle - c.brake) / parts; // the pedals as one control, braking below 0
        }
        return sum;
    };
    const float span = static_cast<float>(decide_every);
    const float pedal_wanted = wanted.throttle - wanted.brake;
    DriverControls keys;
    float best_steer = INFINITY, best_pedal = INFINITY, steer_short = 0.0f, pedal_short = 0.0f;
    for (const float k : {0.0f, -1.0f, 1.0f}) {
        DriverControls held;
        held.steer = k;
        held.throttle = std::max(k, 0.0f);
        held.brake = std::max(-k, 0.0f);
        const DriverControls m = mean(held);
        const float steer_off = m_steer_short + (wanted.steer - m.steer) * span;
        if (std::abs(steer_off) < best_steer - 1e-6f) {
            best_steer = std::abs(steer_off);
            steer_short = steer_off;
            keys.steer = k;
        }
        const float pedal_off = m_pedal_short + (pedal_wanted - m.throttle) * span;
        if (std::abs(pedal_off) < best_pedal - 1e-6f) {
            best_pedal = std::abs(pedal_off);
            pedal_short = pedal_off;
            keys.throttle = held.throttle;
            keys.brake = held.brake;
        }
    }
    // What is left over carries into the next choice, no more than a span's worth.
    m_steer_short = std::clamp(steer_short, -span, span);
    m_pedal_short = std::clamp(pedal_short, -span, span);
    keys.handbrake = wanted.handbrake;
    return keys;
}

void KeysDriver::act(const DriverControls& keys, double at)
{
    const std::set<std::string> wanted = keys_for(keys);
    for (auto it = m_pressed.begin(); it != m_pressed.end();)
        if (!wanted.contains(*it)) {
            m_keyboard.release(*it, at);
            it = m_pressed.erase(it);
        } else
            ++it;
    for (const std::string& k : wanted)
        if (m_pressed.insert(k).second)
            m_keyboard.press(k, at);
}

void KeysDriver::before_frame(double now, double seconds, const std::function<DriverControls()>& wanted)
{
    if (!m_started) {
        m_started = true;
        m_next_decision = m_eased_at = now;
    }
    // It decides on what the last frame shows, at the first frame from the moment due.
    if (now >= m_next_decision - 1e-9) {
        const double acts_at = now + reaction;
        m_pending.push_back({acts_at, choose(wanted(), acts_at)});
        m_next_decision = std::max(m_next_decision + decide_every, now);
    }
    const double end = now + seconds;
    while (!m_pending.empty() && m_pending.front().at < end) {
        const Decision d = m_pending.front();
        m_pending.pop_front();
        m_eased = ease_keys(m_eased, m_held, m_ramps, static_cast<float>(std::max(0.0, d.at - m_eased_at)));
        m_held = d.keys;
        m_eased_at = d.at;
        act(d.keys, std::max(0.0, d.at - now));
    }
}

void KeysDriver::let_go()
{
    for (const std::string& k : m_pressed)
        m_keyboard.release(k);
    m_pressed.clear();
    m_pending.clear();
}

}
