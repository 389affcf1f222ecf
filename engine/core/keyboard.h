#pragma once
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace av {

// The keyboard as the components read it: by key name ("e", "space", "left"),
// whether it went down in this frame and whether it is held. The window or the
// headless runner feeds it before each frame.
//
// A key that goes down or up some way into the frame's time (a window's event
// between two frames, a driver acting at its own moment) is fed with that time: the
// frame's fixed ticks then see the key change at the tick it happened in, not all of
// it at the frame's start, so a key held for a given time drives a car the same
// at 15 frames a second as at 144. The frame ticks see every change of the frame.
class Keyboard {
public:
    bool key_down(std::string_view name) const { return m_down.contains(name); }
    bool key(std::string_view name) const { return m_held.contains(name); }
    // A developer's shortcut key ("e" adds a million, "b" clears every purchase): it
    // counts only when the game was started with developer shortcuts on, since the
    // same keys are also a player's controls (in the town "e" is the right turn signal).
    bool developer_key_down(std::string_view name) const { return m_developer_keys && key_down(name); }
    void set_developer_keys(bool on) { m_developer_keys = on; }

    // Feeding: press() marks a key as gone down this frame and held; release() lets
    // go. `at`: seconds into the coming frame (of real time, as the frame's step is
    // given); 0 or less: at its start.
    void press(const std::string& name, double at = 0.0) { change(name, true, at); }
    void release(const std::string& name, double at = 0.0) { change(name, false, at); }
    // Held for this frame only (a script's "key held" line): held, and down if it was not held before.
    void hold_for_frame(const std::string& name)
    {
        press(name);
        m_release_after_frame.insert(name);
    }

    // Called by the frame loop: the changes fed for times up to `at` (seconds into
    // the frame) take effect; with no time, all of them.
    void reach(double at = std::numeric_limits<double>::infinity())
    {
        std::size_t done = 0;
        for (; done < m_timed.size() && m_timed[done].at <= at; ++done)
            apply(m_timed[done]);
        m_timed.erase(m_timed.begin(), m_timed.begin() + static_cast<std::ptrdiff_t>(done));
    }
    // Called by the frame loop once the frame's ticks have read the keys.
    void end_frame()
    {
        m_down.clear();
        for (auto& k : m_release_after_frame)
            m_held.erase(k);
        m_release_after_frame.clear();
    }
    // A key's change fed for a time into the coming frame, not yet reached.
    struct Change {
        std::string name;
        bool down = false;
        double at = 0.0;
    };
    const std::vector<Change>& coming_changes() const { return m_timed; }
    // The keys that went down in this frame, and those held: what a recording compares.
    const std::set<std::string, std::less<>>& down_keys() const { return m_down; }
    const std::set<std::string, std::less<>>& held_keys() const { return m_held; }

    void clear()
    {
        m_down.clear();
        m_held.clear();
        m_release_after_frame.clear();
        m_timed.clear();
    }

private:

    void change(const std::string& name, bool down, double at)
    {
        Change c{name, down, at};
        if (at <= 0.0 && m_timed.empty()) {
            apply(c);
            return;
        }
        // In the order of their times; changes of one time in the order fed.
        auto later = m_timed.begin();
        while (later != m_timed.end() && later->at <= at)
            ++later;
        m_timed.insert(later, std::move(c));
    }
    void apply(const Change& c)
    {
        if (!c.down) {
            m_held.erase(c.name);
            return;
        }
        if (!m_held.contains(c.name))
            m_down.insert(c.name);
        m_held.insert(c.name);
    }

    std::set<std::string, std::less<>> m_down, m_held, m_release_after_frame;
    std::vector<Change> m_timed; // fed for a time into the coming frame, not yet reached
    bool m_developer_keys = false;
};

}
