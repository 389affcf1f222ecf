// The preference store opening a hostile file: whatever the bytes, the store opens
// (or sets the file aside and starts empty), reads, writes and commits.
#include "engine/core/log.h"
#include "engine/platform/preference_store.h"

#include <cstdint>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path folder = [] {
        av::log::keep_last(16);
        auto f = std::filesystem::temp_directory_path() / ("avenida-fuzz-prefs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    // Each input in a clean folder: no journal or set-aside file of the last one.
    for (auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
    const auto file = folder / "preferences.db";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        av::PreferenceStore store(file);
        for (auto& [key, value] : store.entries())
            store.set_float(key, value + 1.0f);
        store.set_float("Dinheiro", 10.0f);
        store.commit();
    }
    av::PreferenceStore again(file);
    again.get_float("Dinheiro");
    return 0;
}
