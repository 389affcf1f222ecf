#pragma once
// The static triggers that are single boxes, for the overlaps of the bodies kept out
// of Bullet (see parked_bodies.cpp): each box with its bounds in one contiguous
// array, and a grid of square cells over the ground (x, z) that lists them. A box
// wider than a town's district is kept apart and met by every body instead. Cells are counted from the span of the boxes at the first build; a box
// beyond it lands in the cells at the edge, and the grid is built again whole once
// such boxes are many.
#include "engine/physics/box_overlap.h"

#include <LinearMath/btVector3.h>

#include <cstdint>
#include <vector>

namespace av::detail {

struct ColliderRecord;

inline constexpr std::uint32_t no_trigger_box = 0xffffffff;
inline constexpr std::uint32_t other_trigger = 0xfffffffe; // a static trigger that is not a single box

class TriggerBoxes {
public:
    struct Entry {
        SideBox box;
        btVector3 min, max;   // the broadphase's bounds of the collider
        ColliderRecord* collider;
        // What the overlaps weigh of the collider's record, fixed while it is here (a
        // move takes it out and in again): read for every body near it at every step.
        std::uint64_t serial, joined;
        int x0, z0, x1, z1;  // its cells; none for a wide one
    };

    // A static trigger joined (or moved: it leaves, then joins). Only single boxes
    // are kept; the others are counted, and while there are any, no body is parked.
    void insert(ColliderRecord& c);
    void remove(ColliderRecord& c);
    bool only_boxes() const { return m_others == 0; }
    // Counts the boxes' joins and leaves: while it stays the same, so does every
    // box, and where each is in the array.
    std::uint64_t changes() const { return m_changes; }
    std::uint32_t index(const Entry& e) const { return static_cast<std::uint32_t>(&e - m_entries.data()); }
    const Entry& entry(std::uint32_t i) const { return m_entries[i]; }

    // Builds the grid if it has to be, before near.
    void prepare();
    // Calls each(entry) for every box whose bounds overlap min..max, once each.
    // Read-only, so bodies may ask from several threads at once.
    template <class Each> void near(const btVector3& min, const btVector3& max, Each&& each) const;

private:
    struct Cells {
        int x0, z0, x1, z1;
    };
    // Clamped to the grid, so that far or non-finite coordinates land in its edge cells.
    Cells cells_of(const btVector3& min, const btVector3& max) const
    {
        const auto cell = [&](float v, float origin, int n) {
            const float c = (v - origin) * m_per_cell;
            return c < 0.0f ? 0 : c < static_cast<float>(n) ? static_cast<int>(c) : n - 1;
        };
        return {cell(min.x(), m_origin.x(), m_nx), cell(min.z(), m_origin.z(), m_nz), cell(max.x(), m_origin.x(), m_nx),
                cell(max.z(), m_origin.z(), m_nz)};
    }
    std::vector<std::uint32_t>& cell(int x, int z)
    {
        return m_cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x)];
    }
    const std::vector<std::uint32_t>& cell(int x, int z) const
    {
        return m_cells[static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(x)];
    }
    void place(std::uint32_t i);
    void unplace(std::uint32_t i);

    std::vector<Entry> m_entries;
    std::vector<std::vector<std::uint32_t>> m_cells; // row by row along x
    std::vector<std::uint32_t> m_wide;
    btVector3 m_origin{0, 0, 0};
    float m_size = 8.0f;
    float m_per_cell = 1.0f / 8.0f; // cells a metre
    int m_nx = 0, m_nz = 0;
    bool m_built = false;
    std::size_t m_outside = 0; // entries placed while beyond the span
    std::size_t m_others = 0;
    std::uint64_t m_changes = 0;
};

inline bool bounds_overlap(const btVector3& a0, const btVector3& a1, const btVector3& b0, const btVector3& b1)
{
    return a0.x() <= b1.x() && b0.x() <= a1.x() && a0.y() <= b1.y() && b0.y() <= a1.y() && a0.z() <= b1.z() &&
           b0.z() <= a1.z();
}

template <class Each> void TriggerBoxes::near(const btVector3& min, const btVector3& max, Each&& each) const
{
    for (const std::uint32_t i : m_wide)
        if (const Entry& e = m_entries[i]; bounds_overlap(min, max, e.min, e.max))
            each(e);
    if (m_nx == 0)
        return;
    const Cells r = cells_of(min, max);
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x)
            for (const std::uint32_t i : cell(x, z)) {
                const Entry& e = m_entries[i];
                // A box over several of these cells is met in the first of them only.
                if ((e.x0 < r.x0 ? x != r.x0 : x != e.x0) || (e.z0 < r.z0 ? z != r.z0 : z != e.z0))
                    continue;
                if (bounds_overlap(min, max, e.min, e.max))
                    each(e);
            }
}

}
