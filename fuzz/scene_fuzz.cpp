// A scene or template file, as `avenida check` reads it: parsed, built with every
// template of the game's content, its fields read, and the game's content checks run.
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "engine/scene/content_checks.h"
#include "engine/scene/scene_manager.h"

#include <cstdint>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file = [] {
        av::set_content_root(AVENIDA_CONTENT_DIR);
        av::log::keep_last(16);
        return std::filesystem::temp_directory_path() / ("avenida-fuzz-scene-" + std::to_string(::getpid()) + ".json");
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    av::World world;
    av::SceneManager scenes(world);
    if (scenes.check(file).empty())
        av::content_checks::run(world, scenes, file);
    return 0;
}
