#pragma once
// JSON text into a document, as the library's parser reads it, with three
// differences: it never throws; it refuses arrays and objects nested deeper than
// max_json_depth, since copying, printing and building walk a document on the machine
// stack; and a problem comes with its place, a byte offset and a JSON Pointer.
#include "engine/scene/load_context.h"

#include <optional>
#include <string>
#include <vector>

namespace av {

constexpr std::size_t max_json_depth = 256;

struct JsonProblem {
    static constexpr std::size_t nowhere = std::string::npos;
    std::size_t byte = nowhere; // offset of the first character the parser could not take
    std::string pointer;  // of the value being read, where it tells (else "")
    std::string message;  // "expected ..., found ..."
};

// The line and the column (both from 1) of a byte offset in the text.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t byte);

// Receives the parser's events, builds the document and keeps track of the place.
class JsonReader {
public:
    explicit JsonReader(Json& out) : m_dom(out, false) {}
    std::optional<JsonProblem> problem;

    bool null() { return value() && m_dom.null(); }
    bool boolean(bool v) { return value() && m_dom.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return value() && m_dom.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value() && m_dom.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const std::string& s) { return value() && m_dom.number_float(v, s); }
    bool string(std::string& v) { return value() && m_dom.string(v); }
    bool binary(Json::binary_t& v) { return value() && m_dom.binary(v); }
    bool start_object(std::size_t n);
    bool key(std::string& k);
    bool end_object();
    bool start_array(std::size_t n);
    bool end_array();
    bool parse_error(std::size_t byte, const std::string& token, const nlohmann::detail::exception& e);

private:
    struct Level {
        bool array = false;
        std::size_t count = 0; // values started so far in an array
        std::string key;       // the member being read in an object
    };
    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    std::vector<Level> m_levels;

    bool value();
    bool open(bool array);
    std::string pointer(bool pending) const;
};

// Fills `out` from [first, last), or leaves it null and tells what is wrong.
template <class Iterator> std::optional<JsonProblem> parse_json(Iterator first, Iterator last, Json& out)
{
    JsonReader reader(out);
    if (!Json::sax_parse(first, last, &reader) && !reader.problem)
        reader.problem = JsonProblem{JsonProblem::nowhere, "", "malformed JSON"};
    if (reader.problem)
        out = Json();
    return reader.problem;
}

}
