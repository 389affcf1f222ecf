/*
 * Collects start-up hooks in a list built on first use, whichever static initialiser registers
 * first, and runs them.
 */
#include "engine/core/startup.h"

#include <vector>

namespace av {

static std::vector<StartupHook>& hooks()
{
    static std::vector<StartupHook> h;
    return h;
}

bool add_startup_hook(StartupHook hook)
{
    hooks().push_back(hook);
    return true;
}

void run_startup_hooks(World& world)
{
    for (StartupHook h : hooks())
        h(world);
}

}
