#pragma once
// The static colliders of the ray casts (RayStatics) once more, in a grid of square
// cells over the ground (x, z): a short ray, such as a car's sensor, takes the
// colliders of the few cells under it instead of descending the tree and testing
// every huge box. Heights are not divided, a town being wide and low. The grid spans
// the colliders as they were when it was built; one joining outside that span leaves
// the grid stale, to be built again whole.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdint>
#include <vector>

namespace av::detail {

struct ColliderRecord;

// The cells a collider lies in, as the grid took it in; none while x0 > x1.
struct GridCells {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
};

class RayGrid {
public:
    bool stale() const { return m_stale; }
    // From the tree's leaves, whose data are their ColliderRecords, and the huge ones.
    void build(const btDbvt& tree, const std::vector<ColliderRecord*>& huge);
    void insert(ColliderRecord& c);
    void remove(ColliderRecord& c);

    // The colliders in the cells under the segment from a to b, each once; null when
    // the grid cannot tell (stale, or the segment over too many cells) and the tree
    // must be walked. The list lasts until the next call.
    const std::vector<ColliderRecord*>* near(const btVector3& a, const btVector3& b);

private:
    GridCells cells_of(const btVector3& min, const btVector3& max) const;
    void add(ColliderRecord& c);

    std::vector<std::vector<ColliderRecord*>> m_cells; // row by row along x
    btVector3 m_origin{0, 0, 0};
    float m_size = 1.0f;
    int m_nx = 0, m_nz = 0;
    std::uint64_t m_ray = 0; // the last segment asked about, for each collider's mark
    std::vector<ColliderRecord*> m_found;
    bool m_stale = true;
};

}
