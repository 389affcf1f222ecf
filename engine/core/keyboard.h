#pragma once
#include <set>
#include <string>
#include <string_view>

namespace av {

// The keyboard as the components read it: by key name ("e", "space", "left"),
// whether it went down in this frame and whether it is held. The window or the
// headless runner feeds it before each frame.
class Keyboard {
public:
    bool key_down(std::string_view name) const { return m_down.contains(std::string(name)); }
    bool key(std::string_view name) const { return m_held.contains(std::string(name)); }
    // A developer's shortcut key ("e" adds a million, "b" clears every purchase): it
    // counts only when the game was started with developer shortcuts on, since the
    // same keys are also a player's controls (in the town "e" is the right turn signal).
    bool developer_key_down(std::string_view name) const { return m_developer_keys && key_down(name); }
    void set_developer_keys(bool on) { m_developer_keys = on; }

    // Feeding: press() marks a key as gone down this frame and held; release() lets go.
    void press(const std::string& name)
    {
        if (!m_held.contains(name))
            m_down.insert(name);
        m_held.insert(name);
    }
    void release(const std::string& name) { m_held.erase(name); }
    // Held for this frame only (a script's "key held" line): held, and down if it was not held before.
    void hold_for_frame(const std::string& name)
    {
        press(name);
        m_release_after_frame.insert(name);
    }
    // Called by the frame loop once the frame's ticks have read the keys.
    void end_frame()
    {
        m_down.clear();
        for (auto& k : m_release_after_frame)
            m_held.erase(k);
        m_release_after_frame.clear();
    }
    // The keys that went down in this frame, and those held: what a recording compares.
    const std::set<std::string, std::less<>>& down_keys() const { return m_down; }
    const std::set<std::string, std::less<>>& held_keys() const { return m_held; }

    void clear()
    {
        m_down.clear();
        m_held.clear();
        m_release_after_frame.clear();
    }

private:
    std::set<std::string, std::less<>> m_down, m_held, m_release_after_frame;
    bool m_developer_keys = false;
};

}
