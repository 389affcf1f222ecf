/*
 * Compares every pair of runs to give each one a layer, then sorts by layer, by the first run of
 * the same state and by painted index.
 */
#include "engine/render/opengl/ui_runs.h"

#include <algorithm>
#include <tuple>

namespace av {

std::vector<std::uint32_t> ui_draw_order(const std::vector<UiRun>& runs)
{
    const std::size_t n = runs.size();
    std::vector<std::uint32_t> layer(n, 0), order(n);
    // Within a layer the states keep the order they first came in.
    std::vector<std::uint32_t> first_of_state(n);
    for (std::size_t i = 0; i < n; ++i) {
        first_of_state[i] = static_cast<std::uint32_t>(i);
        for (std::size_t j = 0; j < i; ++j) {
            const bool alike = runs[j].state == runs[i].state;
            if (alike && first_of_state[i] == i)
                first_of_state[i] = first_of_state[j];
            // Three overlapping runs of states A, B, A get layers 0, 1 and 2, so the second A
            // stays above B.
            if (runs[j].area.overlaps(runs[i].area))
                layer[i] = std::max(layer[i], layer[j] + (alike ? 0u : 1u));
        }
        order[i] = static_cast<std::uint32_t>(i);
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        // The index makes the order total, so std::sort needs no stability.
        return std::tie(layer[a], first_of_state[a], a) < std::tie(layer[b], first_of_state[b], b);
    });
    return order;
}

}
