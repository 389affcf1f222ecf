#pragma once
// The cells of a grid over the ground (x, z) that spans lo..hi: square cells of the
// given side, or wider ones where there would be more than most_cells of them.
#include <LinearMath/btVector3.h>

namespace av::detail {

// The cells a box lies in, as a grid took it in; none while x0 > x1.
struct GridCells {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    bool operator==(const GridCells&) const = default;
};

struct GridSpan {
    btVector3 origin;
    float size;
    int nx, nz;
};

inline GridSpan grid_span(const btVector3& lo, const btVector3& hi, float cell_size, float most_cells)
{
    const btVector3 span = hi - lo;
    GridSpan g{lo, cell_size, 0, 0};
    while ((span.x() / g.size + 1.0f) * (span.z() / g.size + 1.0f) > most_cells)
        g.size *= 2.0f;
    g.nx = static_cast<int>(span.x() / g.size) + 1;
    g.nz = static_cast<int>(span.z() / g.size) + 1;
    return g;
}

}
