#include "engine/render/scene_membership.h"

#include <cstddef>

namespace av::scene_membership {

namespace {

unsigned count = 0;
// The changes that made the revisions after `log_start`, up to `count`. Loading a
// scene makes tens of thousands at once; the log starts again rather than keep them.
unsigned log_start = 0;
std::vector<Change> log;
constexpr std::size_t log_limit = 16384;

}

unsigned revision() { return count; }

void changed()
{
    ++count;
    log.clear();
    log_start = count;
}

void changed(const Component& c, bool taking_part)
{
    if (log.size() >= log_limit) {
        log.clear();
        log_start = count;
    }
    ++count;
    log.push_back({&c, taking_part});
}

bool changes_since(unsigned since, std::vector<Change>& out)
{
    if (since < log_start || since > count)
        return false;
    out.insert(out.end(), log.begin() + static_cast<std::ptrdiff_t>(since - log_start), log.end());
    return true;
}

}
