#include "engine/physics/trigger_boxes.h"

#include "engine/physics/grid_span.h"
#include "engine/physics/physics_impl.h"

#include <algorithm>
#include <cmath>

namespace av::detail {

namespace {
// A car's box (about 5 m) meets one to four cells of this side (metres).
constexpr float cell_size = 8.0f;
// Boxes wider than this (metres) on the ground are met by every body. A district's
// volume (some 700 m across, a few thousand cells) still lies in the cells, where a
// car meets the one district it is in rather than every district in town.
constexpr float wide_extent = 1024.0f;
// Boxes spread wider than this many cells get wider cells instead.
constexpr float most_cells = 1 << 18;
}

void TriggerBoxes::insert(ColliderRecord& c)
{
    ++m_changes;
    Entry e;
    if (!single_box(c.object->getCollisionShape(), c.object->getWorldTransform(), e.box)) {
        c.trigger_box = other_trigger;
        ++m_others;
        return;
    }
    const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
    e.min = proxy->m_aabbMin;
    e.max = proxy->m_aabbMax;
    e.collider = &c;
    e.serial = c.serial;
    e.joined = c.joined;
    c.trigger_box = static_cast<std::uint32_t>(m_entries.size());
    m_entries.push_back(e);
    if (m_built)
        place(c.trigger_box);
}

void TriggerBoxes::remove(ColliderRecord& c)
{
    const std::uint32_t i = c.trigger_box;
    if (i == no_trigger_box)
        return;
    ++m_changes;
    c.trigger_box = no_trigger_box;
    if (i == other_trigger) {
        --m_others;
        return;
    }
    if (m_built)
        unplace(i);
    const auto last = static_cast<std::uint32_t>(m_entries.size() - 1);
    if (i != last) {
        if (m_built)
            unplace(last);
        m_entries[i] = m_entries[last];
        m_entries[i].collider->trigger_box = i;
        if (m_built)
            place(i);
    }
    m_entries.pop_back();
}

void TriggerBoxes::place(std::uint32_t i)
{
    Entry& e = m_entries[i];
    const btVector3 size = e.max - e.min;
    const bool wide = !(std::max(size.x(), size.z()) <= wide_extent);
    if (wide || m_nx == 0) {
        e.x0 = e.z0 = 0;
        e.x1 = e.z1 = -1;
        m_wide.push_back(i);
        if (!wide && ++m_outside * 2 > m_entries.size())
            m_built = false;
        return;
    }
    const Cells r = cells_of(e.min, e.max);
    e.x0 = r.x0;
    e.z0 = r.z0;
    e.x1 = r.x1;
    e.z1 = r.z1;
    for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x)
            cell(x, z).push_back(i);
    const bool beyond = e.min.x() < m_origin.x() || e.min.z() < m_origin.z() ||
                        e.max.x() > m_origin.x() + m_size * static_cast<float>(m_nx) ||
                        e.max.z() > m_origin.z() + m_size * static_cast<float>(m_nz);
    if (beyond && ++m_outside * 2 > m_entries.size())
        m_built = false; // the next query builds the grid over the boxes as they are
}

void TriggerBoxes::unplace(std::uint32_t i)
{
    const Entry& e = m_entries[i];
    const auto drop = [i](std::vector<std::uint32_t>& list) {
        const auto at = std::find(list.begin(), list.end(), i);
        *at = list.back();
        list.pop_back();
    };
    if (e.x1 < e.x0) {
        drop(m_wide);
        return;
    }
    for (int z = e.z0; z <= e.z1; ++z)
        for (int x = e.x0; x <= e.x1; ++x)
            drop(cell(x, z));
}

void TriggerBoxes::prepare()
{
    if (m_built)
        return;
    m_built = true;
    m_outside = 0;
    m_wide.clear();
    m_cells.clear();
    m_nx = m_nz = 0;
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (const Entry& e : m_entries) {
        const btVector3 size = e.max - e.min;
        if (std::max(size.x(), size.z()) <= wide_extent && std::isfinite(e.min.length2()) && std::isfinite(e.max.length2())) {
            lo.setMin(e.min);
            hi.setMax(e.max);
        }
    }
    if (lo.x() <= hi.x()) {
        const GridSpan g = grid_span(lo, hi, cell_size, most_cells);
        m_origin = g.origin;
        m_size = g.size;
        m_per_cell = 1.0f / g.size;
        m_nx = g.nx;
        m_nz = g.nz;
        m_cells.resize(static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_nz));
    }
    for (std::uint32_t i = 0; i < m_entries.size(); ++i)
        place(i);
}

}
