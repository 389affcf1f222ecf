/*
 * Finds the game's content folder and turns relative asset names into files under it. The search
 * runs once, on first use of the root, and its result is kept in a static path that every later
 * lookup reads. Setting the root replaces that path, but the first such call still runs the search
 * before its value is overwritten.
 */
#include "engine/core/paths.h"

#include <cstdlib>

namespace av {
namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& folder)
{
    // With an error code, a folder that is missing or can't be examined counts as absent instead
    // of throwing and ending the search.
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

// True when `file` lies inside `folder` (both absolute and normalised).
bool inside(const fs::path& file, const fs::path& folder)
{
    auto rel = file.lexically_relative(folder);
    // Only the text is compared: /a/b/bin/x against /a/b gives bin/x, which is inside, while
    // /a/c/x gives ../c/x, which is not.
    return !rel.empty() && *rel.begin() != "..";
}

fs::path& root()
{
    static fs::path r = [] {
        // Every branch of the search adds at least one place, so back() has an element even when
        // nothing was found.
        ContentSearch search = find_content();
        return search.found ? *search.found : search.tried.back().folder;
    }();
    return r;
}

}

ContentSearch find_content()
{
    ContentSearch search;
    if (const char* env = std::getenv("AVENIDA_CONTENT"); env && *env) {
        search.tried.push_back({env, "AVENIDA_CONTENT"});
    } else {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            search.tried.push_back({(exe.parent_path() / AVENIDA_CONTENT_FROM_BIN).lexically_normal(), "the installed game"});
            // A build folder's executables use the sources they were built from; an
            // installed copy never does, so it cannot lean on a tree that may be gone.
            if (inside(exe.lexically_normal(), fs::path(AVENIDA_BUILD_DIR).lexically_normal()))
                search.tried.push_back({AVENIDA_SOURCE_CONTENT, "the source tree"});
        } else {
            search.tried.push_back({AVENIDA_SOURCE_CONTENT, "the source tree"});
        }
    }
    for (const auto& place : search.tried)
        if (is_folder(place.folder)) {
            search.found = place.folder;
            break;
        }
    return search;
}

std::string ContentSearch::failure() const
{
    std::string text = "no game content found; looked in:";
    for (const auto& place : tried)
        text += "\n  " + place.folder.string() + " (" + place.why + ")";
    text += "\nset AVENIDA_CONTENT to the content folder to use another one";
    return text;
}

const fs::path& content_root() { return root(); }
void set_content_root(const fs::path& r) { root() = r; }

std::optional<fs::path> content_file(const std::string& relative, std::string& error)
{
    const fs::path p(relative);
    if (relative.empty() || p.is_absolute() || p.has_root_name()) {
        error = "\"" + relative + "\" is not a path under content/";
        return std::nullopt;
    }
    // Whole parts are compared, so "a/../b.wav" is refused although it would stay inside, while a
    // name such as "..b.wav" passes.
    for (auto& part : p)
        if (part == "..") {
            error = "\"" + relative + "\" climbs out of content/";
            return std::nullopt;
        }
    auto full = content_root() / p;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) {
        error = "no file \"" + relative + "\" under content/";
        return std::nullopt;
    }
    return full;
}

}
