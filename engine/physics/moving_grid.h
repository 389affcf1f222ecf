#pragma once
// The broadphase's tree of moving objects (the bodies and the triggers that follow
// them) once more, with the bodies parked out of Bullet, for short rays: the leaves' boxes copied into square cells over
// the ground (x, z), one contiguous array in cell order. A sensor ray a few metres
// long then tests the handful of boxes in the cells under it, side by side in
// memory, instead of descending a tree of every car in town. The boxes are the
// tree's leaf volumes as they are, so a ray meets the same candidates the tree
// would give it. Bullet changes the leaves in each step and as objects join or
// leave: the grid is then stale and built again, whole, before the next ray.
//
// Asking is read-only, so rays may be cast from several threads at once.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdint>
#include <vector>

struct btBroadphaseProxy;

namespace av::detail {

class MovingGrid {
public:
    bool stale() const { return m_stale; }
    void invalidate() { m_stale = true; }
    // From the tree's leaves (whose data are broadphase proxies) that keep(proxy)
    // accepts, and the boxes that more(add) adds with add(volume, proxy).
    template <class Keep, class More> void build(const btDbvt& tree, Keep&& keep, More&& more);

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
    struct Cells {
        int x0, z0, x1, z1;
    };
    Cells cells_of(const btVector3& min, const btVector3& max) const;
    void fill(std::vector<Box>& boxes);

    std::vector<Box> m_boxes;           // cell by cell
    std::vector<std::uint32_t> m_start; // of each cell in m_boxes, and the end
    btVector3 m_origin{0, 0, 0};
    float m_size = 1.0f;
    int m_nx = 0, m_nz = 0;
    bool m_stale = true;
    // Kept between builds: the leaves, the cells each covers (clamped to the grid)
    // and each cell's next free place while filling.
    std::vector<Box> m_leaves;
    std::vector<Cells> m_covers;
    std::vector<std::uint32_t> m_next;
};

template <class Keep, class More> void MovingGrid::build(const btDbvt& tree, Keep&& keep, More&& more)
{
    struct Leaves final : btDbvt::ICollide {
        std::vector<Box>* out;
        Keep* keep;
        void Process(const btDbvtNode* n) override
        {
            const auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
            if ((*keep)(proxy))
                out->push_back({n->volume, proxy, 0, 0});
        }
    } leaves;
    m_leaves.clear();
    leaves.out = &m_leaves;
    leaves.keep = &keep;
    if (tree.m_root)
        btDbvt::enumLeaves(tree.m_root, leaves);
    more([&](const btDbvtVolume& volume, const btBroadphaseProxy* proxy) { m_leaves.push_back({volume, proxy, 0, 0}); });
    fill(m_leaves);
}

template <class Each> MovingGrid::Asked MovingGrid::near(const btVector3& a, const btVector3& b, Each&& each) const
{
    if (m_boxes.empty())
        return Asked::Answered;
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    Cells r = cells_of(lo, hi);
    if (r.x1 < 0 || r.z1 < 0 || r.x0 >= m_nx || r.z0 >= m_nz)
        return Asked::Answered;
    r = {std::max(r.x0, 0), std::max(r.z0, 0), std::min(r.x1, m_nx - 1), std::min(r.z1, m_nz - 1)};
    constexpr int most_cells_a_ray = 16;
    if ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > most_cells_a_ray)
        return Asked::TooWide;
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
            const std::size_t cell = static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x);
            for (std::uint32_t i = m_start[cell]; i < m_start[cell + 1]; ++i) {
                const Box& box = m_boxes[i];
                // A box over several of these cells is met in the first of them only.
                if (box.x0 < r.x0 ? x != r.x0 : x != box.x0)
                    continue;
                if (box.z0 < r.z0 ? z != r.z0 : z != box.z0)
                    continue;
                if (!each(box.proxy, box.volume))
                    return Asked::Stopped;
            }
        }
    return Asked::Answered;
}

}
