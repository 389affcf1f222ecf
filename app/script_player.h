#pragma once
// An input script played onto a running world, frame by frame: keys into its keyboard,
// the pointer and typing into an interface input, clicks, sliders and fields by path,
// moves of objects, the game controller's axes and the frame step. The headless
// runner and the window's replay of a recording both play through it, so a recording
// is played the same way wherever it is watched.
#include "app/input_script.h"
#include "engine/app/ui_input.h"
#include "engine/core/world.h"
#include "engine/platform/network.h"

#include <deque>
#include <map>

#include <string>
#include <utility>
#include <vector>

namespace av {

class Slider;

class ScriptPlayer {
public:
    // `pointer` takes the script's pointer and typing; `screen` is its window size until
    // the script says otherwise; `step` the frame step until a "dt" line. Each download
    // that a "download" line names reaches the game in that line's frame: held back
    // until then, and waited for then if it has not ended yet.
    ScriptPlayer(World& world, UiInput& pointer, Size screen, std::vector<ScriptEvent> events, double step,
                 Downloader& downloads);
    ~ScriptPlayer();

    // The events of `frame` (from 1), in file order, just before that frame runs.
    void before_frame(unsigned long long frame);
    // The step of the frame that before_frame() made ready.
    double step() const { return m_step; }
    // Just after the frame: its state lines against the world's state. What differs
    // ("" when nothing does), with the line that holds the recorded state.
    std::string check_after_frame(const ScriptEvent*& line);

    // The frame of the last event, 0 for none.
    unsigned long long last_frame() const { return m_events.empty() ? 0 : m_events.back().frame; }
    // What could not be done with the script ("frame 3 (script line 4): no object ...").
    const std::vector<std::string>& notes() const { return m_notes; }

private:
    void apply(const ScriptEvent& e);
    void note(const ScriptEvent& e, const std::string& what);
    template <class T> T* widget(const ScriptEvent& e);
    void drag(const ScriptEvent& e, const Slider& slider);
    void resize(Size size);
    void release_held_keys(unsigned long long frame);

    World& m_world;
    UiInput& m_pointer;
    Downloader& m_downloads;
    std::map<std::string, std::deque<unsigned long long>> m_deliveries; // by address, the frames they reach the game
    unsigned long long m_frame = 0;
    Size m_screen;
    std::vector<ScriptEvent> m_events;
    std::size_t m_next = 0;
    double m_step;
    std::vector<const ScriptEvent*> m_checks; // the coming frame's state lines
    std::vector<std::pair<std::string, unsigned long long>> m_held; // key, first frame it is no longer held
    std::vector<std::string> m_notes;
};

}
