#pragma once
// The renderers that stand still, described once and kept in square cells of the
// ground, so that a frame culls cells and computes nothing for what has not moved.
// Each frame compares every one with how it was described (its object's world stamp,
// which moves with it, its parents and its place among them; its mesh, material and
// shadow flags); one that changed leaves for
// good, to be drawn from then on as a moving one. Renderers that begin or stop taking
// part come and go one by one, without the others being described again.
#include "engine/render/opengl/draw_item.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace av {

class Material;

class StillObjects {
public:
    // Holds these renderers from now on: the ones held before keep their description,
    // the others are described as their objects stand now.
    void rebuild(const std::vector<Drawable>& drawables);
    // Takes in one more, described as its object stands now.
    void add(const Drawable& d);
    // Lets go of the one drawn with this renderer or mesh filter, if held (the
    // component may be gone: it is only compared).
    void remove(const Component* component);
    // Those that changed since they were described leave, appended to `moved`.
    void check(std::vector<Drawable>& moved);
    // Appends the ones seen in `view` or casting into it, placed.
    void gather(const CullView& view, std::vector<DrawItem>& items);
    std::size_t size() const { return m_count; }

private:
    struct Member {
        Drawable drawable;
        std::uint32_t stamp; // its object's world stamp, as described
        Mesh::Shape shape;
        const Mesh* custom;
        const Material* material;
        Vec4 color;
        const Texture* texture;
        bool cast_shadows, receive_shadows;
        bool still;
    };
    struct Cell {
        Vec3 lo{1e30f}, hi{-1e30f};
        Vec3 centre{0.0f};
        float radius = 0.0f;
        std::vector<std::uint32_t> members;
    };

    bool unchanged(const Member& m) const;
    void describe_new(const Drawable& d);
    void place_last();
    void let_go(std::uint32_t member);

    std::vector<Member> m_members;
    std::vector<DrawItem> m_items; // each member's, kept apart so that check() reads less
    std::vector<Cell> m_cells;
    std::map<std::pair<int, int>, std::uint32_t> m_cell_at;
    std::unordered_map<const Component*, std::uint32_t> m_member_of; // by renderer and by filter
    std::size_t m_count = 0;
};

}
