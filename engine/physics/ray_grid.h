#pragma once
// The static colliders of the ray casts (RayStatics) once more, in a grid of square
// cells over the ground (x, z): a short ray, such as a car's sensor, takes the
// colliders of the few cells under it instead of descending the tree and testing
// every huge box. Heights are not divided, a town being wide and low. The grid spans
// the colliders as they were when it was built; one joining outside that span leaves
// the grid stale, to be built again whole.
#include "engine/physics/grid_span.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace av::detail {

struct ColliderRecord;

class RayGrid {
public:
    bool stale() const { return m_stale; }
    // From the tree's leaves, whose data are their ColliderRecords, and the huge ones.
    void build(const btDbvt& tree, const std::vector<ColliderRecord*>& huge);
    void insert(ColliderRecord& c);
    void remove(ColliderRecord& c);

    // Calls each(collider) for the colliders in the cells under the segment from a
    // to b, once each, while each returns true. Read-only: rays may ask from several
    // threads at once. Not answered when the grid cannot tell (stale, or the segment
    // over too many cells) and the tree must be walked.
    enum class Asked { Answered, Stopped, Unknown };
    template <class Each> Asked near(const btVector3& a, const btVector3& b, Each&& each) const;

private:
    static const GridCells& first_cells(const ColliderRecord& c);
    GridCells cells_of(const btVector3& min, const btVector3& max) const;
    void add(ColliderRecord& c);

    std::vector<std::vector<ColliderRecord*>> m_cells; // row by row along x
    btVector3 m_origin{0, 0, 0};
    float m_size = 1.0f;
    int m_nx = 0, m_nz = 0;
    bool m_stale = true;
};

template <class Each> RayGrid::Asked RayGrid::near(const btVector3& a, const btVector3& b, Each&& each) const
{
    if (m_stale)
        return Asked::Unknown;
    btVector3 lo = a, hi = a;
    lo.setMin(b);
    hi.setMax(b);
    GridCells r = cells_of(lo, hi);
    if (r.x1 < 0 || r.z1 < 0 || r.x0 >= m_nx || r.z0 >= m_nz)
        return Asked::Answered;
    r = {std::max(r.x0, 0), std::max(r.z0, 0), std::min(r.x1, m_nx - 1), std::min(r.z1, m_nz - 1)};
    constexpr int most_cells_a_ray = 16; // a segment over more is cheaper down the tree
    if ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > most_cells_a_ray)
        return Asked::Unknown;
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x)
            for (ColliderRecord* c : m_cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x)]) {
                // A collider over several of these cells is met in the first of them only.
                const GridCells& in = first_cells(*c);
                if ((in.x0 < r.x0 ? x != r.x0 : x != in.x0) || (in.z0 < r.z0 ? z != r.z0 : z != in.z0))
                    continue;
                if (!each(c))
                    return Asked::Stopped;
            }
    return Asked::Answered;
}

}
