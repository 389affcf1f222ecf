/*
 * Records hooks as text lines, "hook label", in one journal that tests read back by position or by
 * prefix. Lines pile up until a test clears them.
 */
#pragma once
// A component that writes every hook it receives to a shared journal.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace av::test {

// A static local of an inline function, so every source file that includes this header shares the
// same vector.
inline std::vector<std::string>& journal()
{
    static std::vector<std::string> j;
    return j;
}

class Probe : public Component {
    AV_COMPONENT(Probe)
public:
    std::string label = "probe";
    void awake() override { journal().push_back("awake " + label); }
    void on_enable() override { journal().push_back("enable " + label); }
    void on_disable() override { journal().push_back("disable " + label); }
    void start() override { journal().push_back("start " + label); }
    void update() override { journal().push_back("update " + label); }
    void on_destroy() override { journal().push_back("destroy " + label); }
};

// With no match both searches return the journal's size, an index past the end.
inline std::size_t first_index(const std::string& prefix)
{
    auto& j = journal();
    for (std::size_t i = 0; i < j.size(); ++i)
        if (j[i].rfind(prefix, 0) == 0)
            return i;
    return j.size();
}

inline std::size_t last_index(const std::string& prefix)
{
    auto& j = journal();
    // The test comes before the decrement, so i runs from size - 1 down to 0 and an empty journal
    // skips the loop.
    for (std::size_t i = j.size(); i-- > 0;)
        if (j[i].rfind(prefix, 0) == 0)
            return i;
    return j.size();
}

}
