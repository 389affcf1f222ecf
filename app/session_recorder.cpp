/*
 * Turns a live session into script lines, one JSON object each, stamped with their frame.
 * Interface input that arrives between frames waits in a pending list; before_frame() raises the
 * frame counter and writes a changed step, then that pending input, then the key and gamepad
 * changes. after_frame() remembers the held keys for the next comparison and now and then adds a
 * state line. Finished lines go to memory and, once write_to() has opened one, to a file; save()
 * writes a copy from memory while the recording goes on.
 */
#include "app/session_recorder.h"
#include "app/session_state.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace av {
namespace {

using Line = nlohmann::ordered_json; // "frame" first, as people write scripts

Line at_frame(unsigned long long frame) { return Line{{"frame", frame}}; }

Line size_json(int width, int height) { return Line::array({width, height}); }

// The developer keys and the preferences are written only when there are some, so a plain header
// holds just the first four fields.
std::string header_line(const RecordingHeader& h)
{
    Line l{{"recording", 1}, {"scene", h.scene}, {"seed", h.seed}, {"window", size_json(h.window.width, h.window.height)}};
    if (h.developer_keys)
        l["dev_keys"] = true;
    if (!h.preferences.empty()) {
        Line preferences = Line::object();
        for (auto& [key, value] : h.preferences)
            preferences[key] = value;
        l["preferences"] = preferences;
    }
    return l.dump();
}

}

SessionRecorder::SessionRecorder(const RecordingHeader& header) : m_header(header), m_window(header.window) {}

SessionRecorder::~SessionRecorder()
{
    if (m_file)
        std::fclose(m_file);
}

// Writes only the header. Lines recorded before this call are in memory and do not reach the file,
// so it belongs before the first frame.
bool SessionRecorder::write_to(const std::filesystem::path& file, std::string& error)
{
    m_file = std::fopen(file.c_str(), "wb");
    if (!m_file) {
        error = "cannot write " + file.string();
        return false;
    }
    const std::string header = header_line(m_header) + "\n";
    std::fwrite(header.data(), 1, header.size(), m_file);
    std::fflush(m_file);
    return true;
}

void SessionRecorder::line(std::string text)
{
    text += '\n';
    if (m_file)
        std::fwrite(text.data(), 1, text.size(), m_file);
    m_lines.push_back(std::move(text));
}

void SessionRecorder::ui(const UiEvent& e)
{
    // The input belongs to the coming frame, whose number before_frame() has yet to set: after
    // frame 41 it is stamped 42.
    Line l = at_frame(m_frame + 1);
    const Line at = Line::array({e.at.x, e.at.y});
    switch (e.kind) {
    case UiEvent::Kind::Resize:
        m_window = {e.width, e.height};
        l["resize"] = size_json(e.width, e.height);
        break;
    case UiEvent::Kind::PointerDown: l["pointer_down"] = at; break;
    case UiEvent::Kind::PointerMove: l["pointer_move"] = at; break;
    case UiEvent::Kind::PointerUp: l["pointer_up"] = at; break;
    case UiEvent::Kind::FocusLost: l["focus_lost"] = true; break;
    case UiEvent::Kind::Text: l["typed"] = e.text; break;
    case UiEvent::Kind::Key: l["field_key"] = e.text; break;
    }
    if (e.kind == UiEvent::Kind::PointerDown || e.kind == UiEvent::Kind::PointerMove ||
        e.kind == UiEvent::Kind::PointerUp) {
        if (e.pointer != 0)
            l["pointer"] = e.pointer;
        l["window"] = size_json(e.width, e.height);
        // Of a drag's moves within one frame only the last one counts.
        const std::string last_move = "\"pointer_move\"";
        // Moves to (10, 10) and then (12, 10) leave only the second line, but a press or release
        // between them keeps both. A line without "pointer" is pointer 0, hence the default in
        // value().
        if (e.kind == UiEvent::Kind::PointerMove && !m_pending.empty() &&
            m_pending.back().find(last_move) != std::string::npos &&
            Line::parse(m_pending.back()).value("pointer", 0) == e.pointer)
            m_pending.pop_back();
    }
    m_pending.push_back(l.dump());
}

void SessionRecorder::click(const std::string& path)
{
    Line l = at_frame(m_frame + 1);
    l["click"] = path;
    m_pending.push_back(l.dump());
}

// The presses and releases that take the keyboard from how the last frame left it to
// what this frame reads: a key tapped between two frames went down and up again.
void SessionRecorder::key_lines(const Keyboard& keys)
{
    const auto& down = keys.down_keys();
    const auto& held = keys.held_keys();
    auto write = [&](const char* what, const std::string& key) {
        Line l = at_frame(m_frame);
        l[what] = key;
        line(l.dump());
    };
    // The union is needed because a key may be in one set alone: released since the last frame, it
    // is only in m_held; tapped between frames, only in down.
    std::set<std::string, std::less<>> all = m_held;
    all.insert(down.begin(), down.end());
    all.insert(held.begin(), held.end());
    for (const std::string& k : all) {
        // Up to three lines come out for a key, in the order up, down, up. Held before, pressed
        // again and still held gives up, down; a tap from rest gives down, up; held before,
        // pressed again and let go gives all three.
        const bool was = m_held.contains(k), is = held.contains(k), went_down = down.contains(k);
        if (was && (went_down || !is))
            write("key_up", k);
        if (went_down || (is && !was))
            write("key_down", k);
        if (went_down && !is)
            write("key_up", k);
    }
    // The changes that come some way into the frame, at their times.
    for (const Keyboard::Change& c : keys.coming_changes()) {
        Line l = at_frame(m_frame);
        l[c.down ? "key_down" : "key_up"] = c.name;
        if (c.at > 0.0)
            l["at"] = c.at;
        line(l.dump());
    }
}

void SessionRecorder::gamepad_lines(const Gamepad& pad)
{
    for (const char* axis : {"steer", "throttle", "brake"}) {
        // An axis is written only when it differs from the last frame's value. m_pad starts as a
        // fresh Gamepad, so the first frame writes what differs from that.
        const float now = pad.value(axis), before = m_pad.value(axis);
        if (now == before)
            continue;
        Line l = at_frame(m_frame);
        l["gamepad"] = axis;
        l["value"] = now;
        line(l.dump());
    }
    m_pad = pad;
}

void SessionRecorder::before_frame(World& world, double step)
{
    // Counted up first, so that the lines below carry the number that ui() and click() stamped on
    // the pending ones.
    ++m_frame;
    // m_step starts at 0, so the first frame's step is written whatever it is above 0.
    if (step != m_step) {
        Line l = at_frame(m_frame);
        l["dt"] = step;
        line(l.dump());
        m_step = step;
    }
    for (std::string& pending : m_pending)
        line(std::move(pending));
    m_pending.clear();
    key_lines(world.keyboard());
    gamepad_lines(world.gamepad());
}

void SessionRecorder::download(const std::string& url)
{
    // No + 1 here, unlike ui(): a download arrives while its frame is already under way.
    Line l = at_frame(m_frame);
    l["download"] = url;
    line(l.dump());
}

void SessionRecorder::after_frame(World& world)
{
    // A copy, since the keyboard goes on changing before key_lines() compares against it in the
    // next frame.
    const auto& held = world.keyboard().held_keys();
    m_held = {held.begin(), held.end()};
    if (m_frame % state_every == 0) {
        Line l = at_frame(m_frame);
        l["state"] = session_state(world);
        line(l.dump());
    }
    if (m_file)
        std::fflush(m_file);
}

void SessionRecorder::finish(World& world)
{
    // A second call does nothing, and neither does a session without frames. When the last frame
    // is a multiple of state_every, after_frame() has already written its state.
    if (m_finished || m_frame == 0)
        return;
    m_finished = true;
    if (m_frame % state_every != 0) {
        Line l = at_frame(m_frame);
        l["state"] = session_state(world);
        line(l.dump());
    }
    if (m_file)
        std::fflush(m_file);
}

// The callbacks keep `this` and a reference to the world, so both must outlive the window's use of
// them.
void SessionRecorder::attach_to(GameWindow& window, World& world, std::function<void()> on_f9)
{
    window.ui().set_observer([this](const UiEvent& e) { ui(e); });
    // F9 saves the session once its frame has run, so that the saved state is the one
    // its replay reaches.
    auto save_now = std::make_shared<bool>(false);
    // The flag is shared by the two callbacks and must live on after this function returns, hence
    // the shared pointer.
    window.before_world_frame = [this, &world, save_now](double step) {
        before_frame(world, step);
        // Down at the frame's start, or at a time into it.
        const Keyboard& keys = world.keyboard();
        *save_now = keys.key_down("f9") ||
                    std::ranges::any_of(keys.coming_changes(), [](const Keyboard::Change& c) { return c.down && c.name == "f9"; });
    };
    window.after_world_frame = [this, &world, save_now, on_f9 = std::move(on_f9)] {
        after_frame(world);
        if (*save_now && on_f9)
            on_f9();
    };
}

// The closing state goes into the copy alone; m_lines is left as it is, so the running recording
// does not change.
bool SessionRecorder::save(const std::filesystem::path& file, World& world, std::string& error) const
{
    std::ofstream out(file, std::ios::binary);
    out << header_line(m_header) << "\n";
    for (const std::string& l : m_lines)
        out << l;
    // At frame 600 after_frame() has written the state already. Before the first frame 0 % 300 is
    // 0 too, so the test for no lines at all is what adds a state then.
    if (m_frame % state_every != 0 || m_lines.empty())
        out << Line{{"frame", m_frame}, {"state", session_state(world)}}.dump() << "\n";
    // A failed open shows here as well, since writes to a failed stream do nothing.
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}
