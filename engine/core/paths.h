#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace av {

// Where the shipped scenes, templates, sounds and textures were looked for, in order,
// and the first of them that is there. The order: AVENIDA_CONTENT when it is set (and
// then nothing else, so a wrong setting is reported rather than papered over); the
// install's share/avenida/content beside the running executable's bin/; the source
// tree's content/ when the executable lies in the build folder it was built in.
struct ContentSearch {
    struct Place {
        std::filesystem::path folder;
        std::string why; // "AVENIDA_CONTENT", "the installed game", "the source tree"
    };
    std::vector<Place> tried;
    std::optional<std::filesystem::path> found;

    // "no game content found; looked in: ..." with every place tried.
    std::string failure() const;
};
ContentSearch find_content();

// The folder found by find_content (or set by set_content_root). When none was found it
// is the last place tried, so that file errors name a real path.
const std::filesystem::path& content_root();
void set_content_root(const std::filesystem::path& root);

// Resolves an asset path written in scene data ("sounds/horn.wav") under the content
// folder. Absolute paths, empty paths and paths that climb out with ".." are refused:
// scene data never names a file outside content/.
std::optional<std::filesystem::path> content_file(const std::string& relative, std::string& error);

}
