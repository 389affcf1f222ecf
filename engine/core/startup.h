#pragma once
// Work that the game does once when it starts, after the platform services are up
// and before the first scene loads. Registered beside the code it belongs to:
//
//   AV_ON_GAME_START(load_progress)   // void load_progress(av::World&)
namespace av {

class World;
using StartupHook = void (*)(World&);

bool add_startup_hook(StartupHook hook);
void run_startup_hooks(World& world);

#define AV_ON_GAME_START(fn)                                                                           \
    namespace {                                                                                        \
    [[maybe_unused]] const bool AV_STARTUP_CONCAT(av_startup_, __LINE__) = ::av::add_startup_hook(fn); \
    }
#define AV_STARTUP_CONCAT_INNER(a, b) a##b
#define AV_STARTUP_CONCAT(a, b) AV_STARTUP_CONCAT_INNER(a, b)

}
