#include "engine/physics/moving_grid.h"

#include "engine/physics/grid_span.h"

#include <algorithm>
#include <cmath>

namespace av::detail {

namespace {
// A car's sensor rays (4 to 5 m) meet one or two cells of this side (metres), which
// keeps the town's cells few enough to count out again at every step.
constexpr float cell_size = 16.0f;
// Boxes spread wider than this many cells get wider cells instead.
constexpr float most_cells = 1 << 18;
}

// Clamped to one cell beyond each side, so that far or non-finite coordinates
// still give valid numbers.
MovingGrid::Cells MovingGrid::cells_of(const btVector3& min, const btVector3& max) const
{
    const auto cell = [&](float v, float origin, int n) {
        const float c = (v - origin) / m_size;
        return c < 0.0f ? -1 : c < static_cast<float>(n) ? static_cast<int>(c) : n;
    };
    return {cell(min.x(), m_origin.x(), m_nx), cell(min.z(), m_origin.z(), m_nz), cell(max.x(), m_origin.x(), m_nx),
            cell(max.z(), m_origin.z(), m_nz)};
}

void MovingGrid::fill(std::vector<Box>& leaves)
{
    m_stale = false;
    m_boxes.clear();
    m_start.clear();
    m_nx = m_nz = 0;
    // Boxes out of all measure are left out of the span; they land in the cells at
    // its edges, as any box beyond it does.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const Box& b : leaves)
        if (std::isfinite(b.volume.Mins().length2()) && std::isfinite(b.volume.Maxs().length2())) {
            lo.setMin(b.volume.Mins());
            hi.setMax(b.volume.Maxs());
        }
    if (!(lo.x() <= hi.x()))
        return;
    const GridSpan g = grid_span(lo, hi, cell_size, most_cells);
    m_origin = g.origin;
    m_size = g.size;
    m_nx = g.nx;
    m_nz = g.nz;

    // A counting sort by cell: how many boxes each cell holds, where each cell's
    // run starts, then the boxes in their runs.
    m_start.assign(static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_nz) + 1, 0);
    const auto index = [&](int x, int z) { return static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x); };
    m_covers.resize(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        Box& b = leaves[i];
        const Cells r = cells_of(b.volume.Mins(), b.volume.Maxs());
        const Cells c{std::clamp(r.x0, 0, m_nx - 1), std::clamp(r.z0, 0, m_nz - 1), std::clamp(r.x1, 0, m_nx - 1),
                      std::clamp(r.z1, 0, m_nz - 1)};
        m_covers[i] = c;
        b.x0 = c.x0;
        b.z0 = c.z0;
        for (int z = c.z0; z <= c.z1; ++z)
            for (int x = c.x0; x <= c.x1; ++x)
                ++m_start[index(x, z) + 1];
    }
    for (std::size_t i = 1; i < m_start.size(); ++i)
        m_start[i] += m_start[i - 1];
    m_boxes.resize(m_start.back());
    std::vector<std::uint32_t>& next = m_next;
    next.assign(m_start.begin(), m_start.end() - 1);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const Cells& c = m_covers[i];
        for (int z = c.z0; z <= c.z1; ++z)
            for (int x = c.x0; x <= c.x1; ++x)
                m_boxes[next[index(x, z)]++] = leaves[i];
    }
}

}
