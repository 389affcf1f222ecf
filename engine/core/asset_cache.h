#pragma once
// Assets (clips, textures, materials) are loaded once and shared while in use.
// Keyed by the file itself, so two spellings of one path share an asset and a change
// of the content folder never hands out an asset from the old one. Main thread only.
#include "engine/core/paths.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace av {

// load(file, error) makes the asset from its resolved file, or returns null with the error.
template <class T, class Load> std::shared_ptr<T> load_shared_asset(const std::string& path, std::string& error, Load&& load)
{
    static std::map<std::string, std::weak_ptr<T>> loaded;
    const auto file = content_file(path, error);
    if (!file)
        return nullptr;
    const std::string key = std::filesystem::absolute(*file).lexically_normal().string();
    if (auto it = loaded.find(key); it != loaded.end())
        if (auto shared = it->second.lock())
            return shared;
    std::shared_ptr<T> asset = load(*file, error);
    if (asset) {
        std::erase_if(loaded, [](auto& entry) { return entry.second.expired(); });
        loaded[key] = asset;
    }
    return asset;
}

}
