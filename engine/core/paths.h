#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace av {

// The folder that holds the shipped scenes, templates, sounds and textures. Set by
// the executable (flag or AVENIDA_CONTENT); defaults to the source tree's content/.
const std::filesystem::path& content_root();
void set_content_root(const std::filesystem::path& root);

// Resolves an asset path written in scene data ("sounds/horn.wav") under the content
// folder. Absolute paths, empty paths and paths that climb out with ".." are refused:
// scene data never names a file outside content/.
std::optional<std::filesystem::path> content_file(const std::string& relative, std::string& error);

}
