#include "engine/physics/moving_grid.h"

#include <algorithm>
#include <cmath>

namespace av::detail {

namespace {
// A car's sensor rays (4 to 5 m) meet one or two cells of this side (metres).
constexpr float cell_size = 16.0f;
// Boxes spread wider than this many cells get wider cells instead.
constexpr float most_cells = 1 << 18;
// How far the cells reach past the boxes they were laid out for (metres), so that
// the cars at the town's edges do not have the grid laid out again as they move.
constexpr float margin = 2.0f * cell_size;
}

void MovingGrid::span(const btVector3& lo, const btVector3& hi)
{
    m_count = 0;
    m_nx = m_nz = 0;
    m_cells.clear();
    if (!(lo.x() <= hi.x()))
        return;
    const btVector3 reach(margin, 0, margin);
    const GridSpan g = grid_span(lo - reach, hi + reach, cell_size, most_cells);
    m_origin = g.origin;
    m_per_cell = 1.0f / g.size; // a power of two, as exact as dividing
    m_nx = g.nx;
    m_nz = g.nz;
    m_cells.resize(static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_nz));
}

bool MovingGrid::place(const btDbvtVolume& volume, GridCells& cells)
{
    const bool finite = std::isfinite(volume.Mins().length2()) && std::isfinite(volume.Maxs().length2());
    cells = {};
    if (m_nx > 0) {
        const GridCells r = cells_of(volume.Mins(), volume.Maxs());
        cells = {std::clamp(r.x0, 0, m_nx - 1), std::clamp(r.z0, 0, m_nz - 1), std::clamp(r.x1, 0, m_nx - 1),
                 std::clamp(r.z1, 0, m_nz - 1)};
        if (cells == r || !finite)
            return true;
    } else if (!finite) {
        return true; // no cells for it, as for every box, until a finite one spans some
    }
    m_laid_out = false;
    m_stale = true;
    return false;
}

void MovingGrid::add(const btDbvtVolume& volume, const btBroadphaseProxy* proxy, const GridCells& cells)
{
    if (cells.x1 < cells.x0)
        return;
    for (int z = cells.z0; z <= cells.z1; ++z)
        for (int x = cells.x0; x <= cells.x1; ++x)
            cell(x, z).push_back({volume, proxy, cells.x0, cells.z0});
    ++m_count;
}

void MovingGrid::take(const btBroadphaseProxy* proxy, const GridCells& cells)
{
    if (cells.x1 < cells.x0)
        return;
    for (int z = cells.z0; z <= cells.z1; ++z)
        for (int x = cells.x0; x <= cells.x1; ++x) {
            std::vector<Box>& list = cell(x, z);
            const auto at = std::find_if(list.begin(), list.end(), [&](const Box& b) { return b.proxy == proxy; });
            *at = list.back();
            list.pop_back();
        }
    --m_count;
}

void MovingGrid::insert(const btBroadphaseProxy* proxy, const btVector3& min, const btVector3& max, GridCells& cells)
{
    const btDbvtVolume volume = btDbvtVolume::FromMM(min, max);
    if (m_laid_out && place(volume, cells))
        add(volume, proxy, cells);
    else
        cells = {};
}

void MovingGrid::move(const btBroadphaseProxy* proxy, const btVector3& min, const btVector3& max, GridCells& cells)
{
    if (!m_laid_out)
        return; // laying out places it
    const btDbvtVolume volume = btDbvtVolume::FromMM(min, max);
    if (cells.x0 <= cells.x1 && cells_of(min, max) == cells) {
        // Still in the same cells (all of them within the grid): rewritten there.
        for (int z = cells.z0; z <= cells.z1; ++z)
            for (int x = cells.x0; x <= cells.x1; ++x)
                for (Box& b : cell(x, z))
                    if (b.proxy == proxy) {
                        b.volume = volume;
                        break;
                    }
        return;
    }
    const GridCells was = cells;
    if (!place(volume, cells))
        return;
    take(proxy, was);
    add(volume, proxy, cells);
}

void MovingGrid::remove(const btBroadphaseProxy* proxy, GridCells& cells)
{
    if (m_laid_out)
        take(proxy, cells);
    cells = {};
}

}
