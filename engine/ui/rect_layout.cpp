/*
 * Computes the window rectangles of the interface objects. layout_ui picks the root objects that
 * belong to the interface, sorts them, and gives each its own scale from canvas_scale;
 * Layout::place then walks down the children, fitting each into its parent's box. Boxes stay in
 * canvas units with y up during the walk and are turned into window pixels only when an element is
 * stored. The resulting list is in drawing order, which callers may rely on.
 */
#include "engine/ui/rect_layout.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace av {

namespace {

constexpr int ui_layer = 5;

// A rectangle in canvas units, y up.
struct Box {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
};

// Text is not counted, which lets place tell a plain label from a widget that also carries a Text.
bool has_widget(const GameObject& o)
{
    return o.get_component<Button>() || o.get_component<Image>() || o.get_component<Slider>() ||
           o.get_component<InputField>();
}

// The order of the tests matters: an input field or slider that also has an Image gets its own
// size, not the image's.
Vec2 default_size(const GameObject& o)
{
    if (o.get_component<InputField>())
        return {420.0f, 56.0f};
    if (o.get_component<Slider>())
        return {320.0f, 32.0f};
    if (o.get_component<Button>() || o.get_component<Image>())
        return {200.0f, 64.0f};
    return {0.0f, 0.0f};
}

struct Layout {
    std::vector<UiElement>& out;
    float scale;
    float window_height;

    // Flips y, so the box's top edge becomes the rectangle's y. With scale 2 and a window 1440
    // high, the box (10, 20) to (110, 70) gives x 20, y 1300, width 200 and height 100.
    ScreenRect to_screen(const Box& b) const
    {
        return {b.min.x * scale, window_height - b.max.y * scale, (b.max.x - b.min.x) * scale,
                (b.max.y - b.min.y) * scale};
    }

    void place(GameObject& o, const Box& parent, bool parent_is_widget)
    {
        // An inactive object ends the walk here, so its children are not laid out either.
        if (!o.active_in_hierarchy())
            return;
        const Vec2 moved(o.transform.local_position().x, o.transform.local_position().y);
        const Vec2 scaled = glm::abs(Vec2(o.transform.local_scale().x, o.transform.local_scale().y));
        Vec2 size(0.0f), pivot_at(0.0f), pivot(0.5f);
        UiElement e;
        e.object = &o;
        e.scale = scale;
        if (const RectLayout* r = o.get_component<RectLayout>()) {
            // In a 1280 x 720 parent, anchors (0, 0) and (1, 0) with size (-40, 50), pivot (0.5,
            // 0) and offset (0, 10) give a size of 1240 x 50 and a pivot point at (640, 10). At
            // position 0 and scale 1 the box runs from (20, 10) to (1260, 60).
            const Vec2 a_min = parent.min + (parent.max - parent.min) * r->anchor_min;
            const Vec2 a_max = parent.min + (parent.max - parent.min) * r->anchor_max;
            size = a_max - a_min + r->size;
            pivot = r->pivot;
            pivot_at = a_min + (a_max - a_min) * r->pivot + r->offset + moved;
            e.alignment = r->text_alignment;
        } else if (o.get_component<Text>() && !has_widget(o)) {
            if (parent_is_widget) {
                size = parent.max - parent.min;
            } else {
                // The size stays zero, so the rectangle is just a point and the flag tells users
                // of the element not to take it as an extent.
                e.fits_text = true;
            }
            pivot_at = (parent.min + parent.max) * 0.5f + moved;
        } else {
            size = default_size(o);
            pivot_at = (parent.min + parent.max) * 0.5f + moved;
        }
        // The local scale is applied about the pivot, which stays where it is. A negative size
        // larger than the anchor span ends at zero and does not turn the box inside out.
        size = glm::max(size * scaled, Vec2(0.0f));
        const Box box{pivot_at - size * pivot, pivot_at - size * pivot + size};
        e.rect = to_screen(box);
        out.push_back(e);
        const bool widget = has_widget(o);
        for (auto& child : o.children())
            place(*child, box, widget);
    }
};

bool is_canvas_root(const GameObject& o)
{
    return o.get_component<Canvas>() || o.layer == ui_layer || o.get_component<RectLayout>() || has_widget(o) ||
           o.get_component<Text>();
}

}

float canvas_scale(Vec2 window, Vec2 reference, float match)
{
    // Sizes of zero or less have no usable logarithm. The result of 1 also keeps layout_ui's
    // division by the scale valid.
    if (reference.x <= 0.0f || reference.y <= 0.0f || window.x <= 0.0f || window.y <= 0.0f)
        return 1.0f;
    // Blends the width's and the height's scale geometrically, so that a window twice
    // as wide and half as high keeps the scale at match 0.5.
    const float by_width = std::log2(window.x / reference.x);
    // For a window of 2560 x 720 and a reference of 1280 x 720 the logarithms are 1 and 0; match
    // 0.5 gives 2 to the power 0.5, about 1.41.
    const float by_height = std::log2(window.y / reference.y);
    return std::exp2(by_width + (by_height - by_width) * clamp01(match));
}

std::vector<UiElement> layout_ui(World& world, float width, float height)
{
    std::vector<GameObject*> roots;
    for (Scene* s : {&world.active_scene(), &world.persistent_scene()})
        for (auto& root : s->roots())
            if (root->alive() && root->active_in_hierarchy() && is_canvas_root(*root))
                roots.push_back(root.get());
    auto order = [](const GameObject* o) {
        const Canvas* c = o->get_component<Canvas>();
        return c ? c->sort_order : 0;
    };
    // The sort must be stable: roots with equal orders keep their scene order, with the persistent
    // scene's after the active scene's and so drawn over them. A root without a Canvas counts as
    // order 0.
    std::stable_sort(roots.begin(), roots.end(), [&](auto* a, auto* b) { return order(a) < order(b); });

    std::vector<UiElement> out;
    for (GameObject* root : roots) {
        const Canvas* c = root->get_component<Canvas>();
        const float scale = canvas_scale({width, height}, c ? c->reference_resolution : Vec2(1280.0f, 720.0f),
                                         c ? c->match : 0.5f);
        Layout layout{out, scale, height};
        // The window in canvas units: 2560 x 1440 at scale 2 gives 1280 x 720.
        const Box screen{{0.0f, 0.0f}, {width / scale, height / scale}};
        if (c || root->layer == ui_layer) {
            // The canvas itself covers the window; its children lay out inside it.
            out.push_back({root, layout.to_screen(screen), scale, false, RectLayout::Alignment::MiddleCenter});
            for (auto& child : root->children())
                layout.place(*child, screen, false);
        } else {
            // A root that is no canvas is itself laid out as if it were a child of a canvas
            // covering the window.
            layout.place(*root, screen, false);
        }
    }
    return out;
}

// Gives null for an object that was not laid out, such as an inactive one. The pointer leads into
// the vector and does not outlast a change to it.
const UiElement* find_element(const std::vector<UiElement>& elements, const GameObject& object)
{
    for (const UiElement& e : elements)
        if (e.object == &object)
            return &e;
    return nullptr;
}

}

using namespace av;
AV_REGISTER(Canvas, field("reference_resolution", &Canvas::reference_resolution), field("match", &Canvas::match),
            field("sort_order", &Canvas::sort_order))
AV_REGISTER(RectLayout, field("anchor_min", &RectLayout::anchor_min), field("anchor_max", &RectLayout::anchor_max),
            field("pivot", &RectLayout::pivot), field("size", &RectLayout::size), field("offset", &RectLayout::offset),
            field("text_alignment", &RectLayout::text_alignment))
