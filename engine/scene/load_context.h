#pragma once
// What a field reader needs while a scene or template is being built: the objects
// that references resolve to, the place in the file for error messages, and where
// errors go.
#include <nlohmann/json.hpp>

#include <functional>

#include <string>
#include <vector>

namespace av {

class GameObject;
class Template;

using Json = nlohmann::json;

struct LoadError {
    std::string file;
    std::string pointer; // JSON Pointer of the offending value ("" for the whole file)
    std::string message; // "expected ..., found ..." and the like
    std::string text() const;
};

class LoadContext {
public:
    std::string file;
    std::string pointer;
    std::vector<LoadError>* errors = nullptr;
    // Resolves an object path ("Canvas/Money") among the objects being built; the
    // first segment names a root object. Null with an error added when it does not.
    std::function<GameObject*(const std::string& path)> resolve_object;
    std::function<const Template*(const std::string& name)> resolve_template;

    void error(const std::string& message) const { errors->push_back({file, pointer, message}); }
    void expected(const std::string& what, const Json& found) const;

    // Descends into a key or an index for the duration of a scope.
    class Scope {
    public:
        Scope(LoadContext& ctx, const std::string& key);
        Scope(LoadContext& ctx, std::size_t index);
        ~Scope() { m_ctx.pointer.resize(m_length); }

    private:
        LoadContext& m_ctx;
        std::size_t m_length;
    };
};

// A key as a JSON Pointer writes it: "~" as "~0" and "/" as "~1".
std::string escape_pointer(const std::string& key);

// "a number 42", "text \"abc\"", "an array of 3" ... for "found" parts of messages.
std::string describe_json(const Json& value);

}
