#pragma once
// The broadphase's tree of moving objects (the bodies and the triggers that follow
// them) once more, with the bodies parked out of Bullet, for short rays: their boxes
// copied into square cells over the ground (x, z). A sensor ray a few metres long
// then tests the handful of boxes in the cells under it instead of descending a tree
// of every car in town. The boxes are the tree's leaf volumes and the parked bodies'
// bounds as they are, so a ray meets the same candidates the tree would give it.
//
// The parked bodies are a town's thousands of cars, and from one step to the next
// nearly all of them stay in the cells they were in: such a box lasts in its cells,
// where a move rewrites it, or takes it from the cells it left to those it entered.
// The tree's few leaves change at every step of Bullet's and are laid in afresh. The
// cells span the boxes as they were when the grid was laid out, with a margin; a box
// beyond that span has the grid laid out again, whole.
//
// Asking is read-only, so rays may be cast from several threads at once.
#include "engine/physics/grid_span.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cmath>
#include <vector>

struct btBroadphaseProxy;

namespace av::detail {

class MovingGrid {
public:
    // The tree's leaves changed: they are laid in again before the next ray.
    bool stale() const { return m_stale; }
    void invalidate() { m_stale = true; }

    // A lasting box (a parked body's), with the cells it lies in, which the caller
    // keeps for the grid.
    void insert(const btBroadphaseProxy* proxy, const btVector3& min, const btVector3& max, GridCells& cells);
    void move(const btBroadphaseProxy* proxy, const btVector3& min, const btVector3& max, GridCells& cells);
    void remove(const btBroadphaseProxy* proxy, GridCells& cells);

    // The tree's leaves (whose data are broadphase proxies) that keep(proxy)
    // accepts, in place of those of the last update. Where the grid is laid out
    // again, lasting(add) adds every lasting box with add(proxy, min, max, cells).
    template <class Keep, class Lasting> void update(const btDbvt& tree, Keep&& keep, Lasting&& lasting);

    // Calls each(proxy, volume) for every box in the cells under the segment from a
    // to b, once each, while each returns true. A segment over too many cells is
    // not answered: the tree is the cheaper way for it.
    enum class Asked { Answered, Stopped, TooWide };
    template <class Each> Asked near(const btVector3& a, const btVector3& b, Each&& each) const;

private:
    struct Box {
        btDbvtVolume volume;
        const btBroadphaseProxy* proxy;
        int x0, z0; // the box's first cell
    };
    struct Leaf {
        btDbvtVolume volume;
        const btBroadphaseProxy* proxy;
        GridCells cells;
    };
    // Clamped to one cell beyond each side, so that far or non-finite coordinates
    // still give valid numbers.
    GridCells cells_of(const btVector3& min, const btVector3& max) const
    {
        const auto cell = [&](float v, float origin, int n) {
            const float c = (v - origin) * m_per_cell;
            return c < 0.0f ? -1 : c < static_cast<float>(n) ? static_cast<int>(c) : n;
        };
        return {cell(min.x(), m_origin.x(), m_nx), cell(min.z(), m_origin.z(), m_nz), cell(max.x(), m_origin.x(), m_nx),
                cell(max.z(), m_origin.z(), m_nz)};
    }
    // The cells a box goes in, clamped to the grid; false if it lies beyond the
    // grid's span, which is then laid out again.
    bool place(const btDbvtVolume& volume, GridCells& cells);
    void add(const btDbvtVolume& volume, const btBroadphaseProxy* proxy, const GridCells& cells);
    void take(const btBroadphaseProxy* proxy, const GridCells& cells);
    template <class Lasting> void lay_out(Lasting&& lasting);
    void span(const btVector3& lo, const btVector3& hi);
    std::vector<Box>& cell(int x, int z)
    {
        return m_cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x)];
    }

    std::vector<std::vector<Box>> m_cells; // row by row along x
    btVector3 m_origin{0, 0, 0};
    float m_per_cell = 1.0f; // cells a metre
    int m_nx = 0, m_nz = 0;
    std::size_t m_count = 0;  // boxes in the cells
    bool m_stale = true;
    bool m_laid_out = false;  // the cells hold every lasting box
    std::vector<Leaf> m_leaves; // the tree's, as laid in
};

template <class Lasting> void MovingGrid::lay_out(Lasting&& lasting)
{
    // Boxes out of all measure are left out of the span; they land in the cells at
    // its edges, as any box beyond it would.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    const auto widen = [&](const btVector3& min, const btVector3& max) {
        if (std::isfinite(min.length2()) && std::isfinite(max.length2())) {
            lo.setMin(min);
            hi.setMax(max);
        }
    };
    for (const Leaf& l : m_leaves)
        widen(l.volume.Mins(), l.volume.Maxs());
    lasting([&](const btBroadphaseProxy*, const btVector3& min, const btVector3& max, GridCells&) { widen(min, max); });
    span(lo, hi);
    m_laid_out = true;
    for (Leaf& l : m_leaves) {
        place(l.volume, l.cells);
        add(l.volume, l.proxy, l.cells);
    }
    lasting([&](const btBroadphaseProxy* proxy, const btVector3& min, const btVector3& max, GridCells& cells) {
        const btDbvtVolume volume = btDbvtVolume::FromMM(min, max);
        place(volume, cells);
        add(volume, proxy, cells);
    });
}

template <class Keep, class Lasting> void MovingGrid::update(const btDbvt& tree, Keep&& keep, Lasting&& lasting)
{
    struct Leaves final : btDbvt::ICollide {
        std::vector<Leaf>* out;
        Keep* keep;
        void Process(const btDbvtNode* n) override
        {
            const auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
            if ((*keep)(proxy))
                out->push_back({n->volume, proxy, {}});
        }
    } leaves;
    if (m_laid_out)
        for (const Leaf& l : m_leaves)
            take(l.proxy, l.cells);
    m_leaves.clear();
    leaves.out = &m_leaves;
    leaves.keep = &keep;
    if (tree.m_root)
        btDbvt::enumLeaves(tree.m_root, leaves);
    m_stale = false;
    if (m_laid_out) {
        std::size_t i = 0;
        for (; i < m_leaves.size() && place(m_leaves[i].volume, m_leaves[i].cells); ++i)
            add(m_leaves[i].volume, m_leaves[i].proxy, m_leaves[i].cells);
        if (i == m_leaves.size())
            return;
        m_laid_out = false;
    }
    lay_out(lasting);
}

template <class Each> MovingGrid::Asked MovingGrid::near(const btVector3& a, const btVector3& b, Each&& each) const
{
    if (m_count == 0)
        return Asked::Answered;
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    GridCells r = cells_of(lo, hi);
    if (r.x1 < 0 || r.z1 < 0 || r.x0 >= m_nx || r.z0 >= m_nz)
        return Asked::Answered;
    r = {std::max(r.x0, 0), std::max(r.z0, 0), std::min(r.x1, m_nx - 1), std::min(r.z1, m_nz - 1)};
    constexpr int most_cells_a_ray = 16;
    if ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > most_cells_a_ray)
        return Asked::TooWide;
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x)
            for (const Box& box : m_cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x)]) {
                // A box over several of these cells is met in the first of them only.
                if (box.x0 < r.x0 ? x != r.x0 : x != box.x0)
                    continue;
                if (box.z0 < r.z0 ? z != r.z0 : z != box.z0)
                    continue;
                if (!each(box.proxy, box.volume))
                    return Asked::Stopped;
            }
    return Asked::Answered;
}

}
