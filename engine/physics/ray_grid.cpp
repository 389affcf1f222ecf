#include "engine/physics/ray_grid.h"

#include "engine/physics/grid_span.h"
#include "engine/physics/physics_impl.h"

#include <algorithm>
#include <cmath>

namespace av::detail {

namespace {
// Sensor rays of a few metres meet one to four cells of this side (metres).
constexpr float cell_size = 8.0f;
// Colliders spread wider than this many cells get wider cells instead.
constexpr float most_cells = 1 << 18;

btDbvtVolume bounds(const ColliderRecord& c)
{
    const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
    return btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
}
}

// Clamped to one cell beyond each side, so that far or non-finite coordinates
// still give valid numbers; a box beyond the grid comes out wholly outside it.
GridCells RayGrid::cells_of(const btVector3& min, const btVector3& max) const
{
    const auto cell = [&](float v, float origin, int n) {
        const float c = (v - origin) / m_size;
        return c < 0.0f ? -1 : c < static_cast<float>(n) ? static_cast<int>(c) : n;
    };
    return {cell(min.x(), m_origin.x(), m_nx), cell(min.z(), m_origin.z(), m_nz), cell(max.x(), m_origin.x(), m_nx),
            cell(max.z(), m_origin.z(), m_nz)};
}

void RayGrid::build(const btDbvt& tree, const std::vector<ColliderRecord*>& huge)
{
    for (auto& cell : m_cells)
        cell.clear();
    m_stale = false;
    m_nx = m_nz = 0;
    if (!tree.m_root && huge.empty())
        return;
    btDbvtVolume all = tree.m_root ? tree.m_root->volume : bounds(*huge.front());
    for (const ColliderRecord* c : huge)
        Merge(all, bounds(*c), all);
    const btVector3 span = all.Lengths();
    if (!std::isfinite(span.x()) || !std::isfinite(span.z())) {
        m_stale = true; // the tree and the list answer for colliders out of all measure
        return;
    }
    const GridSpan g = grid_span(all.Mins(), all.Maxs(), cell_size, most_cells);
    m_origin = g.origin;
    m_size = g.size;
    m_nx = g.nx;
    m_nz = g.nz;
    m_cells.resize(static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_nz));

    struct Leaves final : btDbvt::ICollide {
        RayGrid* grid;
        void Process(const btDbvtNode* n) override { grid->add(*static_cast<ColliderRecord*>(n->data)); }
    } leaves;
    leaves.grid = this;
    if (tree.m_root)
        btDbvt::enumLeaves(tree.m_root, leaves);
    for (ColliderRecord* c : huge)
        add(*c);
}

void RayGrid::add(ColliderRecord& c)
{
    const btDbvtVolume v = bounds(c);
    c.grid_cells = cells_of(v.Mins(), v.Maxs());
    const GridCells& r = c.grid_cells;
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x)
            m_cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x)].push_back(&c);
}

void RayGrid::insert(ColliderRecord& c)
{
    c.grid_cells = {};
    if (m_stale)
        return;
    const btDbvtVolume v = bounds(c);
    const GridCells r = cells_of(v.Mins(), v.Maxs());
    if (r.x0 < 0 || r.z0 < 0 || r.x1 >= m_nx || r.z1 >= m_nz) {
        m_stale = true;
        return;
    }
    add(c);
}

void RayGrid::remove(ColliderRecord& c)
{
    const GridCells r = c.grid_cells;
    c.grid_cells = {};
    if (m_stale)
        return; // the next build starts from empty cells
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
            auto& cell = m_cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x)];
            const auto at = std::find(cell.begin(), cell.end(), &c);
            *at = cell.back();
            cell.pop_back();
        }
}

const GridCells& RayGrid::first_cells(const ColliderRecord& c) { return c.grid_cells; }

}
