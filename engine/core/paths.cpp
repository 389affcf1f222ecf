#include "engine/core/paths.h"

#include <cstdlib>

namespace av {
namespace {
std::filesystem::path& root()
{
    static std::filesystem::path r = [] {
        if (const char* env = std::getenv("AVENIDA_CONTENT"); env && *env)
            return std::filesystem::path(env);
        return std::filesystem::path(AVENIDA_SOURCE_CONTENT);
    }();
    return r;
}
}

const std::filesystem::path& content_root() { return root(); }
void set_content_root(const std::filesystem::path& r) { root() = r; }

std::optional<std::filesystem::path> content_file(const std::string& relative, std::string& error)
{
    const std::filesystem::path p(relative);
    if (relative.empty() || p.is_absolute() || p.has_root_name()) {
        error = "\"" + relative + "\" is not a path under content/";
        return std::nullopt;
    }
    for (auto& part : p)
        if (part == "..") {
            error = "\"" + relative + "\" climbs out of content/";
            return std::nullopt;
        }
    auto full = content_root() / p;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        error = "no file \"" + relative + "\" under content/";
        return std::nullopt;
    }
    return full;
}

}
