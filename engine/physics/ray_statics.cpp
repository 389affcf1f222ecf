// The static colliders as ray casts see them (RayStatics): joining and leaving.
#include "engine/physics/physics_impl.h"

#include <algorithm>

namespace av {

using namespace detail;

// The object must already be in the broadphase, since the bounds are read from its proxy.
void RayStatics::insert(ColliderRecord& c)
{
    const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
    const btDbvtVolume volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    const btVector3 size = volume.Lengths();
    // A collider goes either to the huge list or to the tree, and remove uses whichever of
    // ray_huge and ray_leaf was set to find it.
    if (std::max({size.x(), size.y(), size.z()}) > huge_extent) {
        c.ray_huge = huge.size();
        huge.push_back(&c);
    } else {
        c.ray_leaf = tree.insert(volume, &c);
    }
    grid.insert(c);
    ++joined;
}

void RayStatics::remove(ColliderRecord& c)
{
    grid.remove(c);
    if (c.ray_leaf) {
        tree.remove(c.ray_leaf);
        c.ray_leaf = nullptr;
    }
    if (c.ray_huge != no_index) {
        // The last entry fills the gap: removing slot 1 of 4 moves slot 3 there and corrects its
        // index.
        huge[c.ray_huge] = huge.back();
        huge[c.ray_huge]->ray_huge = c.ray_huge;
        huge.pop_back();
        c.ray_huge = no_index;
    }
}

}
