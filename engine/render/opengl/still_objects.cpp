#include "engine/render/opengl/still_objects.h"
#include "engine/render/mesh_renderer.h"

#include <cmath>

namespace av {

namespace {

// Metres a side: a town block or two, so that a view at the shortest draw distance
// meets some tens of cells.
constexpr float cell_size = 64.0f;

const Material* material_of(const MeshRenderer& r) { return r.materials.empty() ? nullptr : r.materials.front().in_use(); }

}

// A renderer listed again keeps its description and its object's world stamp as
// they were then, so that check() finds whatever changed in between.
void StillObjects::rebuild(const std::vector<Drawable>& drawables)
{
    std::vector<Member> members_before = std::move(m_members);
    std::vector<DrawItem> items_before = std::move(m_items);
    m_members.clear();
    m_items.clear();
    m_cells.clear();
    m_cell_at.clear();
    m_member_of.clear();
    m_members.reserve(drawables.size());
    m_items.reserve(drawables.size());
    m_member_of.reserve(drawables.size() * 2);

    // The members before are in the order of the last listing: each renderer is looked
    // for a little way after the last one found.
    std::size_t next = 0;
    auto described = [&](const Drawable& d) -> const Member* {
        for (std::size_t j = next, looked = 0; j < members_before.size() && looked < 64; ++j) {
            const Member& m = members_before[j];
            if (!m.still)
                continue;
            ++looked;
            if (m.drawable.renderer == d.renderer && m.drawable.filter == d.filter) {
                next = j + 1;
                return &m;
            }
        }
        return nullptr;
    };

    for (const Drawable& d : drawables) {
        if (const Member* before = described(d)) {
            m_members.push_back(*before);
            m_items.push_back(std::move(items_before[static_cast<std::size_t>(before - members_before.data())]));
        } else {
            describe_new(d);
        }
        place_last();
    }
    m_count = m_members.size();
}

void StillObjects::add(const Drawable& d)
{
    describe_new(d);
    place_last();
    ++m_count;
}

void StillObjects::remove(const Component* component)
{
    const auto found = m_member_of.find(component);
    if (found == m_member_of.end())
        return;
    let_go(found->second);
    // What it leaves behind is kept until holes outnumber the members.
    if (m_members.size() > 2 * m_count + 1024) {
        std::vector<Drawable> held;
        held.reserve(m_count);
        for (const Member& m : m_members)
            if (m.still)
                held.push_back(m.drawable);
        rebuild(held);
    }
}

void StillObjects::describe_new(const Drawable& d)
{
    const MeshRenderer& r = *d.renderer;
    Member& m = m_members.emplace_back();
    m.drawable = d;
    m.shape = d.filter->mesh;
    m.custom = d.filter->custom.get();
    m.material = material_of(r);
    m.color = m.material ? m.material->color : Vec4(1.0f);
    m.texture = m.material ? m.material->main_texture.get() : nullptr;
    m.cast_shadows = r.cast_shadows;
    m.receive_shadows = r.receive_shadows;
    m.still = true;
    m.stamp = r.transform().world_stamp();
    m_items.push_back(describe(d));
}

// The last member into the cell of the ground under its centre, and into the indexes.
void StillObjects::place_last()
{
    const std::uint32_t index = static_cast<std::uint32_t>(m_members.size() - 1);
    const Member& m = m_members.back();
    const DrawItem& item = m_items.back();
    const std::pair<int, int> key{static_cast<int>(std::floor(item.centre.x / cell_size)),
                                  static_cast<int>(std::floor(item.centre.z / cell_size))};
    auto [slot, added] = m_cell_at.try_emplace(key, static_cast<std::uint32_t>(m_cells.size()));
    if (added)
        m_cells.emplace_back();
    Cell& cell = m_cells[slot->second];
    cell.lo = glm::min(cell.lo, item.centre - Vec3(item.radius));
    cell.hi = glm::max(cell.hi, item.centre + Vec3(item.radius));
    cell.centre = (cell.lo + cell.hi) * 0.5f;
    cell.radius = glm::length(cell.hi - cell.lo) * 0.5f;
    cell.members.push_back(index);
    m_member_of[m.drawable.renderer] = index;
    m_member_of[m.drawable.filter] = index;
}

// A member no longer held: its renderer is no longer looked at.
void StillObjects::let_go(std::uint32_t index)
{
    Member& m = m_members[index];
    if (!m.still)
        return;
    m.still = false;
    m_items[index] = DrawItem{}; // lets go of its mesh and texture
    m_member_of.erase(m.drawable.renderer);
    m_member_of.erase(m.drawable.filter);
    --m_count;
}

bool StillObjects::unchanged(const Member& m) const
{
    const MeshRenderer& r = *m.drawable.renderer;
    const MeshFilter& f = *m.drawable.filter;
    if (r.transform().world_stamp() != m.stamp || f.mesh != m.shape || f.custom.get() != m.custom || r.cast_shadows != m.cast_shadows ||
        r.receive_shadows != m.receive_shadows)
        return false;
    const Material* material = material_of(r);
    if (material != m.material)
        return false;
    return !material || (material->color == m.color && material->main_texture.get() == m.texture);
}

void StillObjects::check(std::vector<Drawable>& moved)
{
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        const Member& m = m_members[i];
        if (!m.still || unchanged(m))
            continue;
        moved.push_back(m.drawable);
        let_go(static_cast<std::uint32_t>(i));
    }
}

void StillObjects::gather(const CullView& view, std::vector<DrawItem>& items)
{
    for (const Cell& cell : m_cells) {
        const Vec3 to = cell.centre - view.eye;
        const float reach = view.far + cell.radius;
        const bool seen = glm::dot(to, to) <= reach * reach && sphere_visible(view.frustum, cell.centre, cell.radius);
        if (!seen && !(view.shadows && sphere_visible(view.light_box, cell.centre, cell.radius)))
            continue;
        for (std::uint32_t i : cell.members)
            if (m_members[i].still && view.place(m_items[i]))
                items.push_back(m_items[i]);
    }
}

}
