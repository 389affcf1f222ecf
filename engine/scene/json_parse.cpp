/*
 * Follows the JSON parser's events to know the current place while handing them on to the
 * library's document builder. Starting a container pushes a level and closing it pops it; the
 * array counts and member names on those levels spell out a JSON Pointer. Nesting that is too
 * deep, or an error from the parser, is left in problem, and returning false ends the parse.
 */
#include "engine/scene/json_parse.h"

#include <cfloat>

namespace av {

std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t byte)
{
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < std::min(byte, text.size()); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

bool JsonReader::value()
{
    if (!m_levels.empty() && m_levels.back().array)
        ++m_levels.back().count;
    return true;
}

bool JsonReader::open(bool array)
{
    // Counts the container in the array around it before its own level is pushed, so that
    // pointer(false) names the refused one.
    value();
    if (m_levels.size() >= max_json_depth) {
        problem = JsonProblem{JsonProblem::nowhere, pointer(false),
                              "expected arrays and objects nested at most " + std::to_string(max_json_depth) +
                                  " deep, found deeper nesting"};
        return false;
    }
    m_levels.push_back({array, 0, {}});
    return true;
}

bool JsonReader::start_object(std::size_t n) { return open(false) && m_dom.start_object(n); }
bool JsonReader::start_array(std::size_t n) { return open(true) && m_dom.start_array(n); }

bool JsonReader::key(std::string& k)
{
    m_levels.back().key = k;
    return m_dom.key(k);
}

bool JsonReader::end_object()
{
    m_levels.pop_back();
    return m_dom.end_object();
}

bool JsonReader::end_array()
{
    m_levels.pop_back();
    return m_dom.end_array();
}

// Each level names the value it is reading: in an array the last one started, or
// with `pending` the one the parser is at now at the innermost level.
std::string JsonReader::pointer(bool pending) const
{
    std::string out;
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        // At 1e999 in [1, [2, 1e999]] the outer count of 2 gives /1, and the inner count of 1
        // gives /1 as pending, since the number's own event never came to be counted.
        const Level& l = m_levels[i];
        if (!l.array)
            out += "/" + escape_pointer(l.key);
        else if (pending && i + 1 == m_levels.size())
            out += "/" + std::to_string(l.count);
        else if (l.count > 0)
            out += "/" + std::to_string(l.count - 1);
    }
    return out;
}

bool JsonReader::parse_error(std::size_t byte, const std::string& token, const nlohmann::detail::exception& e)
{
    const std::size_t at = byte > 0 ? byte - 1 : 0;
    // In [1e999] byte is 6 and the token has 5 characters, so the number starts at offset 1.
    if (e.id == 406) // a number literal beyond what a double holds, named from its first character: 1e999
        problem = JsonProblem{at + 1 - std::min(at + 1, token.size()), pointer(true),
                              "expected a number within ±3.4e38, found the number " + token};
    else {
        std::string what = e.what();
        problem = JsonProblem{at, "", "malformed JSON: " + what.substr(what.rfind(": ") + 2)};
    }
    return false;
}

}
