/*
 * Turns a script's text, one JSON object per line, into a list of checked events sorted by frame,
 * plus an optional recording header. Each line goes through the JSON parser and then to either the
 * header reader or the event reader; the latter finds the event's kind in one table, reads the
 * value under that kind's own key and then its further keys. The readers return a message, empty
 * on success, and the first message ends the parse with the file name and line number in front.
 * Ranges are checked here, before values are narrowed to int or float.
 */
#include "app/input_script.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/json_parse.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace av {
namespace {

using Json = nlohmann::json;

// What the event's own key holds.
enum class Holds { Name, Number, Point, Size, True, Object };

// One row of the event table. The key serves to recognise the line, to fetch its value and to word
// the error messages; a key listed in extra is merely permitted, and read_event's switch decides
// whether it is required.
struct KindInfo {
    const char* key;
    ScriptEvent::Kind kind;
    std::vector<const char*> extra; // further keys the line may or must hold
    Holds holds = Holds::Name;      // a key name or an object path, unless said otherwise
};

// A further key must not share its name with a kind's own key, or read_event would take the line
// for two events. A new kind needs a row here, and a case in read_event if it has further keys to
// read.
const std::vector<KindInfo> kinds{
    {"key_down", ScriptEvent::Kind::KeyDown, {"at"}},
    {"key_up", ScriptEvent::Kind::KeyUp, {"at"}},
    {"key_held", ScriptEvent::Kind::KeyHeld, {"frames"}},
    {"click", ScriptEvent::Kind::Click, {}},
    {"slider", ScriptEvent::Kind::Slider, {"value"}},
    {"drag", ScriptEvent::Kind::Drag, {"to"}},
    {"type", ScriptEvent::Kind::Type, {"text"}},
    {"move", ScriptEvent::Kind::Move, {"by"}},
    {"teleport", ScriptEvent::Kind::Teleport, {"position", "rotation"}},
    {"dt", ScriptEvent::Kind::Step, {}, Holds::Number},
    {"pointer_down", ScriptEvent::Kind::PointerDown, {"pointer", "window"}, Holds::Point},
    {"pointer_move", ScriptEvent::Kind::PointerMove, {"pointer", "window"}, Holds::Point},
    {"pointer_up", ScriptEvent::Kind::PointerUp, {"pointer", "window"}, Holds::Point},
    {"typed", ScriptEvent::Kind::Typed, {}},
    {"field_key", ScriptEvent::Kind::FieldKey, {}},
    {"focus_lost", ScriptEvent::Kind::FocusLost, {}, Holds::True},
    {"resize", ScriptEvent::Kind::Resize, {}, Holds::Size},
    {"gamepad", ScriptEvent::Kind::Gamepad, {"value"}},
    {"download", ScriptEvent::Kind::Download, {}},
    {"state", ScriptEvent::Kind::State, {}, Holds::Object},
};

std::string kind_names()
{
    std::string s;
    for (auto& k : kinds)
        s += (s.empty() ? "" : ", ") + std::string(k.key);
    return s;
}

// A number within the bound, read into a float.
bool read_number(const Json& j, float& out, NumberBound bound = float_bound)
{
    // The comparison is negated so that a NaN, which compares false with everything, is refused as
    // well.
    if (!j.is_number() || !(std::abs(j.get<double>()) <= bound.limit))
        return false;
    out = static_cast<float>(j.get<double>());
    return true;
}

bool read_vec3(const Json& j, Vec3& out, NumberBound bound)
{
    if (!j.is_array() || j.size() != 3)
        return false;
    // A failure midway leaves the earlier components written, so the output counts only when the
    // result is true.
    for (int i = 0; i < 3; ++i)
        if (!read_number(j[i], out[i], bound))
            return false;
    return true;
}

bool read_size(const Json& j, Size& out)
{
    if (!j.is_array() || j.size() != 2)
        return false;
    // The type test comes first: it refuses negative numbers and fractions, so the unsigned reads
    // after it see the true value. The upper limit then makes the narrowing to int below lossless.
    for (int i = 0; i < 2; ++i)
        if (!j[i].is_number_unsigned() || j[i].get<unsigned long long>() < 16 || j[i].get<unsigned long long>() > 8192)
            return false;
    out = {j[0].get<int>(), j[1].get<int>()};
    return true;
}

// Declared ahead because read_event calls it and its definition comes later.
std::string read_own_value(const KindInfo& kind, const Json& v, ScriptEvent& e);

// Fills the event from one parsed line; returns what is wrong, or "".
std::string read_event(const Json& j, ScriptEvent& e)
{
    if (!j.is_object())
        return "expected an object {\"frame\": N, ...}";
    if (!j.contains("frame") || !j["frame"].is_number_unsigned() || j["frame"].get<unsigned long long>() < 1)
        return "expected \"frame\": a frame number from 1";
    e.frame = j["frame"].get<unsigned long long>();
    const KindInfo* kind = nullptr;
    // The loop goes on after a match to catch a second kind: a line with both "click" and "move"
    // is refused, naming the two in table order.
    for (auto& k : kinds)
        if (j.contains(k.key)) {
            if (kind)
                return std::string("one event per line: both \"") + kind->key + "\" and \"" + k.key + "\"";
            kind = &k;
        }
    if (!kind)
        return "expected one of " + kind_names();
    // Refusing unknown keys keeps a misspelt or misplaced optional key from being silently
    // replaced by its default: "at" on a key_held line is an error, not ignored.
    for (auto& item : j.items())
        if (const std::string& key = item.key(); key != "frame" && key != kind->key &&
            std::find_if(kind->extra.begin(), kind->extra.end(), [&](const char* x) { return key == x; }) ==
                kind->extra.end())
            return "unknown key \"" + key + "\" for a " + kind->key + " event";
    e.kind = kind->kind;
    // This has to run before the switch, as the gamepad case there tests the target that it fills
    // in.
    if (std::string problem = read_own_value(*kind, j[kind->key], e); !problem.empty())
        return problem;
    switch (e.kind) {
    case ScriptEvent::Kind::KeyDown:
    case ScriptEvent::Kind::KeyUp:
        if (j.contains("at")) {
            if (!j["at"].is_number() || !(j["at"].get<double>() >= 0.0))
                return "expected \"at\": seconds into the frame, 0 or more";
            e.at = j["at"].get<double>();
        }
        break;
    case ScriptEvent::Kind::KeyHeld:
        // When the key is absent the event keeps its default of one frame. The upper limit is the
        // largest 32-bit int, so the read into an int cannot overflow.
        if (j.contains("frames")) {
            if (!j["frames"].is_number_unsigned() || j["frames"].get<unsigned long long>() < 1 ||
                j["frames"].get<unsigned long long>() > INT32_MAX)
                return "expected \"frames\": a number of frames from 1 to 2147483647";
            e.frames = j["frames"].get<int>();
        }
        break;
    case ScriptEvent::Kind::Slider:
        if (!j.contains("value") || !read_number(j["value"], e.value))
            return std::string("expected \"value\": a number within ") + float_bound.text;
        break;
    case ScriptEvent::Kind::Drag:
        // The bound of 1 applies to the absolute value, so -0.5 gets through read_number and is
        // stopped by the test for below zero. The bound's text stays empty because the message
        // here doesn't use it.
        if (!j.contains("to") || !read_number(j["to"], e.value, {1.0, ""}) || e.value < 0.0f)
            return "expected \"to\": where along the slider, 0 (its left end) to 1 (its right end)";
        break;
    case ScriptEvent::Kind::Type:
        // An empty text is accepted, unlike an empty name under the event's own key.
        if (!j.contains("text") || !j["text"].is_string())
            return "expected \"text\": the text to type";
        e.text = j["text"].get<std::string>();
        break;
    case ScriptEvent::Kind::Move:
        if (!j.contains("by") || !read_vec3(j["by"], e.vector, extent_bound))
            return std::string("expected \"by\": an array of 3 numbers within ") + extent_bound.text;
        break;
    case ScriptEvent::Kind::Teleport:
        if (!j.contains("position") || !read_vec3(j["position"], e.vector, extent_bound))
            return std::string("expected \"position\": an array of 3 numbers within ") + extent_bound.text;
        // Without this key the optional stays empty, which lets whoever plays the event tell "no
        // rotation given" from a rotation of zero.
        if (j.contains("rotation")) {
            Vec3 r;
            if (!read_vec3(j["rotation"], r, float_bound))
                return std::string("expected \"rotation\": an array of 3 numbers (degrees) within ") + float_bound.text;
            e.rotation = r;
        }
        break;
    case ScriptEvent::Kind::PointerDown:
    case ScriptEvent::Kind::PointerMove:
    case ScriptEvent::Kind::PointerUp:
        if (j.contains("pointer")) {
            if (!j["pointer"].is_number_unsigned() || j["pointer"].get<unsigned long long>() > 1000)
                return "expected \"pointer\": 0 (the mouse) or a finger's number up to 1000";
            e.pointer = j["pointer"].get<int>();
        }
        if (j.contains("window")) {
            Size size;
            if (!read_size(j["window"], size))
                return "expected \"window\": [WIDTH, HEIGHT] in pixels, 16 to 8192 each";
            e.window = size;
        }
        break;
    case ScriptEvent::Kind::Gamepad:
        // The own value was checked just for being a non-empty string, so the permitted names are
        // enforced here. The lower limit then depends on the name: -0.5 is valid for "steer" and
        // refused for "throttle".
        if (e.target != "steer" && e.target != "throttle" && e.target != "brake")
            return "expected \"gamepad\": \"steer\", \"throttle\" or \"brake\"";
        if (!j.contains("value") || !read_number(j["value"], e.value, {1.0, ""}) ||
            e.value < (e.target == "steer" ? -1.0f : 0.0f))
            return "expected \"value\": -1 to 1 for the steering, 0 to 1 for a trigger";
        break;
    default: break;
    }
    return "";
}

// The value under the event's own key.
std::string read_own_value(const KindInfo& kind, const Json& v, ScriptEvent& e)
{
    const std::string expected = std::string("expected \"") + kind.key + "\": ";
    switch (kind.holds) {
    case Holds::Name:
        if (!v.is_string() || v.get<std::string>().empty())
            return expected + (kind.kind == ScriptEvent::Kind::Typed      ? "the text typed"
                               : kind.kind == ScriptEvent::Kind::Download ? "the address downloaded"
                                                                          : "a key name or an object path");
        e.target = v.get<std::string>();
        return "";
    case Holds::Number:
        // Zero is refused and exactly 10 is accepted.
        if (!v.is_number() || !(v.get<double>() > 0.0) || v.get<double>() > 10.0)
            return expected + "the frame step in seconds (more than 0, at most 10)";
        e.step = v.get<double>();
        return "";
    case Holds::Point:
        // Beyond the float bound there is no range check, so negative coordinates, left of or
        // above the window, are accepted.
        if (!v.is_array() || v.size() != 2 || !read_number(v[0], e.point.x) || !read_number(v[1], e.point.y))
            return expected + "[X, Y], window pixels from the top left";
        return "";
    case Holds::Size:
        if (!read_size(v, e.size))
            return expected + "[WIDTH, HEIGHT] in pixels, 16 to 8192 each";
        return "";
    case Holds::True:
        // Nothing is stored, since the event's kind says it all; false or a number is refused.
        if (v != true)
            return expected + "true";
        return "";
    case Holds::Object:
        if (!v.is_object())
            return expected + "an object";
        // The object is kept whole, with its contents unchecked.
        e.state = v;
        return "";
    }
    return "";
}

// The caller must have made sure that "recording" is present, because indexing a const JSON object
// with a missing key is undefined.
std::string read_header(const Json& j, RecordingHeader& h)
{
    if (j["recording"] != 1)
        return "expected \"recording\": 1, the only version there is";
    for (auto& [key, value] : j.items())
        if (key != "recording" && key != "scene" && key != "seed" && key != "window" && key != "dev_keys" &&
            key != "preferences")
            return "unknown key \"" + key + "\" for a recording's header";
    if (!j.contains("scene") || !j["scene"].is_string() || j["scene"].get<std::string>().empty())
        return "expected \"scene\": the scene the recording starts in";
    if (!j.contains("seed") || !j["seed"].is_number_unsigned())
        return "expected \"seed\": the seed of the game's random generator";
    if (!j.contains("window") || !read_size(j["window"], h.window))
        return "expected \"window\": [WIDTH, HEIGHT] in pixels, 16 to 8192 each";
    if (j.contains("dev_keys") && !j["dev_keys"].is_boolean())
        return "expected \"dev_keys\": true or false";
    // The type test above has to come first: value() falls back to false for an absent key, but
    // throws for one of the wrong type.
    h.developer_keys = j.value("dev_keys", false);
    if (j.contains("preferences")) {
        if (!j["preferences"].is_object())
            return "expected \"preferences\": {\"KEY\": VALUE, ...}, the preference store as the session began";
        for (auto& [key, value] : j["preferences"].items()) {
            // The test is made on the float, not the double: 1e39 is a valid JSON number but too
            // large for a float, so it is refused.
            if (!value.is_number() || !std::isfinite(value.get<float>()))
                return "expected \"preferences\": a number for \"" + key + "\"";
            h.preferences.emplace_back(key, value.get<float>());
        }
    }
    h.scene = j["scene"].get<std::string>();
    h.seed = j["seed"].get<unsigned long long>();
    return "";
}

}

// Stops at the first wrong line and returns no events with the error. The recording may then still
// hold a partly filled header, so the error is what tells success from failure.
ParsedScript parse_script(const std::string& text, const std::string& file_name)
{
    ParsedScript result;
    std::istringstream in(text);
    std::string line;
    // Skipped lines are counted too, so the numbers in messages match those in an editor.
    for (int number = 1; std::getline(in, line); ++number) {
        // The carriage return counts as blank because getline leaves it on lines that end in CRLF.
        // A comment may be indented.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#' || line.compare(first, 2, "//") == 0)
            continue;
        ScriptEvent e;
        e.line = number;
        Json j;
        std::string problem;
        if (auto bad = parse_json(line.begin(), line.end(), j))
            problem = (bad->pointer.empty() ? "" : bad->pointer + ": ") + bad->message;
        else if (j.is_object() && j.contains("recording")) {
            // The header is put in place before it is read, so a second one finds it there and is
            // refused, as is one after an event. Blank and comment lines may precede it.
            problem = result.recording || !result.events.empty() ? "a recording's header comes first, once"
                                                                 : read_header(j, result.recording.emplace());
            if (problem.empty())
                continue;
        } else
            problem = read_event(j, e);
        if (!problem.empty()) {
            result.error = file_name + ":" + std::to_string(number) + ": " + problem;
            result.events.clear();
            return result;
        }
        result.events.push_back(std::move(e));
    }
    std::stable_sort(result.events.begin(), result.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return result;
}

// An unreadable file is reported through the error, like a wrong line, but without a line number.
// Binary mode hands the bytes over unchanged, carriage returns included.
ParsedScript read_script(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ParsedScript r;
        r.error = file.string() + ": cannot read the script";
        return r;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parse_script(buffer.str(), file.string());
}

}
