#include "app/input_script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace av {
namespace {

using Json = nlohmann::json;

struct KindInfo {
    const char* key;
    ScriptEvent::Kind kind;
    std::vector<const char*> extra; // further keys the line may or must hold
};

const std::vector<KindInfo> kinds{
    {"key_down", ScriptEvent::Kind::KeyDown, {}},
    {"key_up", ScriptEvent::Kind::KeyUp, {}},
    {"key_held", ScriptEvent::Kind::KeyHeld, {"frames"}},
    {"click", ScriptEvent::Kind::Click, {}},
    {"slider", ScriptEvent::Kind::Slider, {"value"}},
    {"drag", ScriptEvent::Kind::Drag, {"to"}},
    {"type", ScriptEvent::Kind::Type, {"text"}},
    {"move", ScriptEvent::Kind::Move, {"by"}},
    {"teleport", ScriptEvent::Kind::Teleport, {"position", "rotation"}},
};

std::string kind_names()
{
    std::string s;
    for (auto& k : kinds)
        s += (s.empty() ? "" : ", ") + std::string(k.key);
    return s;
}

bool read_vec3(const Json& j, Vec3& out)
{
    if (!j.is_array() || j.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number())
            return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// Fills the event from one parsed line; returns what is wrong, or "".
std::string read_event(const Json& j, ScriptEvent& e)
{
    if (!j.is_object())
        return "expected an object {\"frame\": N, ...}";
    if (!j.contains("frame") || !j["frame"].is_number_unsigned() || j["frame"].get<unsigned long long>() < 1)
        return "expected \"frame\": a frame number from 1";
    e.frame = j["frame"].get<unsigned long long>();
    const KindInfo* kind = nullptr;
    for (auto& k : kinds)
        if (j.contains(k.key)) {
            if (kind)
                return std::string("one event per line: both \"") + kind->key + "\" and \"" + k.key + "\"";
            kind = &k;
        }
    if (!kind)
        return "expected one of " + kind_names();
    for (auto& [key, value] : j.items())
        if (key != "frame" && key != kind->key &&
            std::find_if(kind->extra.begin(), kind->extra.end(), [&](const char* x) { return key == x; }) ==
                kind->extra.end())
            return "unknown key \"" + key + "\" for a " + kind->key + " event";
    e.kind = kind->kind;
    const Json& target = j[kind->key];
    if (!target.is_string() || target.get<std::string>().empty())
        return std::string("expected \"") + kind->key + "\": a key name or an object path";
    e.target = target.get<std::string>();
    switch (e.kind) {
    case ScriptEvent::Kind::KeyHeld:
        if (j.contains("frames")) {
            if (!j["frames"].is_number_unsigned() || j["frames"].get<long long>() < 1)
                return "expected \"frames\": a number of frames from 1";
            e.frames = j["frames"].get<int>();
        }
        break;
    case ScriptEvent::Kind::Slider:
        if (!j.contains("value") || !j["value"].is_number())
            return "expected \"value\": a number";
        e.value = j["value"].get<float>();
        break;
    case ScriptEvent::Kind::Drag:
        if (!j.contains("to") || !j["to"].is_number() || j["to"].get<float>() < 0.0f || j["to"].get<float>() > 1.0f)
            return "expected \"to\": where along the slider, 0 (its left end) to 1 (its right end)";
        e.value = j["to"].get<float>();
        break;
    case ScriptEvent::Kind::Type:
        if (!j.contains("text") || !j["text"].is_string())
            return "expected \"text\": the text to type";
        e.text = j["text"].get<std::string>();
        break;
    case ScriptEvent::Kind::Move:
        if (!j.contains("by") || !read_vec3(j["by"], e.vector))
            return "expected \"by\": an array of 3 numbers";
        break;
    case ScriptEvent::Kind::Teleport:
        if (!j.contains("position") || !read_vec3(j["position"], e.vector))
            return "expected \"position\": an array of 3 numbers";
        if (j.contains("rotation")) {
            Vec3 r;
            if (!read_vec3(j["rotation"], r))
                return "expected \"rotation\": an array of 3 numbers (degrees)";
            e.rotation = r;
        }
        break;
    default: break;
    }
    return "";
}

}

ParsedScript parse_script(const std::string& text, const std::string& file_name)
{
    ParsedScript result;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#' || line.compare(first, 2, "//") == 0)
            continue;
        ScriptEvent e;
        e.line = number;
        std::string problem;
        try {
            problem = read_event(Json::parse(line), e);
        } catch (const Json::parse_error& err) {
            std::string what = err.what();
            problem = "malformed JSON: " + what.substr(what.rfind(": ") + 2);
        }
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
