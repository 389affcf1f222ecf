/*
 * Turns JSON values into floats and object references, and floats back into JSON, with errors that
 * say where they arose. Readers store a value only after checking it, and otherwise add an error
 * to the shared LoadContext. Its pointer grows and shrinks with nested Scope objects, so an error
 * names the value being read at that moment.
 */
#include "engine/scene/field_codec.h"
#include "engine/scene/load_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace av {

std::string LoadError::text() const
{
    return file + (pointer.empty() ? "" : ": " + pointer) + ": " + message;
}

std::string describe_json(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case Json::value_t::string: {
        std::string s = v.get<std::string>();
        if (s.size() > 40)
            s = s.substr(0, 37) + "...";
        return "text " + Json(s).dump();
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "the number " + v.dump();
    case Json::value_t::array: return "an array of " + std::to_string(v.size());
    case Json::value_t::object: return "an object";
    default: return "a value";
    }
}

void LoadContext::expected(const std::string& what, const Json& found) const
{
    error("expected " + what + ", found " + describe_json(found));
}

std::string escape_pointer(const std::string& key)
{
    // One pass over the key keeps the "~" of a new escape from being escaped again: a/b~c becomes
    // a~1b~0c.
    std::string out;
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}

// The length is taken before the key is added, and the destructor cuts back to it, so scopes on
// one context must end in reverse order.
LoadContext::Scope::Scope(LoadContext& ctx, const std::string& key) : m_ctx(ctx), m_length(ctx.pointer.size())
{
    ctx.pointer += "/" + escape_pointer(key);
}

LoadContext::Scope::Scope(LoadContext& ctx, std::size_t index) : m_ctx(ctx), m_length(ctx.pointer.size())
{
    ctx.pointer += "/" + std::to_string(index);
}

Json float_json(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    // Going through the shortest text keeps 0.1f as 0.1; widening the float directly would print
    // 0.10000000149011612.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    *end = '\0';
    // The double nearest to the float's shortest text prints as that text.
    const double shortest = std::strtod(buffer, nullptr);
    // Whole values become integers, so 3.0f is written as 3, not 3.0. The 1e15 limit keeps the
    // cast well inside long long.
    if (shortest == std::floor(shortest) && std::abs(shortest) < 1e15)
        return static_cast<long long>(shortest);
    return shortest;
}

void read_float(const Json& j, float& v, const std::string& expected, LoadContext& c, NumberBound bound)
{
    if (!j.is_number())
        return c.expected(expected, j);
    // The bound is tested on the double, before narrowing could overflow. The negated comparison
    // also refuses NaN, and v keeps its old value on any error.
    const double d = j.get<double>();
    if (!(std::abs(d) <= bound.limit))
        return c.expected(std::string("a number within ") + bound.text, j);
    v = static_cast<float>(d);
}

void read_floats(const Json& j, float* out, std::size_t n, std::size_t optional_last, const std::string& expected,
                 LoadContext& c, NumberBound bound)
{
    // A wrong length or a non-number gives one error for the whole array and leaves out untouched.
    // With n 4 and optional_last 1, lengths 3 and 4 pass; a missing last element keeps what the
    // caller put there.
    if (!j.is_array() || j.size() > n || j.size() < n - optional_last ||
        !std::all_of(j.begin(), j.end(), [](const Json& x) { return x.is_number(); }))
        return c.expected(expected, j);
    for (std::size_t i = 0; i < j.size(); ++i) {
        // An element out of bounds is reported under its own index, and the others are still
        // stored.
        LoadContext::Scope at(c, i);
        read_float(j[i], out[i], expected, c, bound);
    }
}

GameObject* read_object_path(const Json& j, LoadContext& c, const std::string& expected)
{
    if (!j.is_string()) {
        c.expected(expected, j);
        return nullptr;
    }
    return c.resolve_object(j.get<std::string>());
}

}
