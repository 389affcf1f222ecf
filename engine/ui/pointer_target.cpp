/*
 * Finds the widget that a pointer press reaches. The search goes through the laid-out elements
 * from the top down to the first one that stops the pointer, then climbs from that object through
 * its parents to a widget that can take the press.
 */
#include "engine/ui/pointer_target.h"
#include "engine/ui/widgets.h"

namespace av {

namespace {

// A greyed button lets the pointer through to what lies below it.
bool takes_pointer(const Button& b) { return b.enabled() && !b.greyed(); }

// The widget that takes a press on this object: its own, else its nearest ancestor's.
Component* handler_of(GameObject& o)
{
    for (GameObject* p = &o; p; p = p->parent()) {
        if (auto* b = p->get_component<Button>(); b && takes_pointer(*b))
            return b;
        if (auto* s = p->get_component<Slider>(); s && s->enabled())
            return s;
        if (auto* f = p->get_component<InputField>(); f && f->enabled())
            return f;
    }
    return nullptr;
}

bool stops_pointer(const GameObject& o)
{
    if (auto* b = o.get_component<Button>(); b && takes_pointer(*b))
        return true;
    if (auto* s = o.get_component<Slider>(); s && s->enabled())
        return true;
    if (auto* f = o.get_component<InputField>(); f && f->enabled())
        return true;
    const Image* image = o.get_component<Image>();
    return image && image->enabled() && image->color.a > 0.01f;
}

}

PointerTarget pointer_target(const std::vector<UiElement>& elements, Vec2 at)
{
    // The elements come in drawing order, so going backwards meets the topmost first.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->fits_text || !it->rect.contains(at) || !stops_pointer(*it->object))
            continue;
        Component* widget = handler_of(*it->object);
        // An image without a usable widget above it ends the search, so the press does not reach
        // what it covers.
        if (!widget)
            return {};
        // The element points into the caller's vector and is valid only as long as that vector is
        // unchanged.
        const UiElement* owner = find_element(elements, widget->game_object());
        return {widget, owner ? owner : &*it};
    }
    return {};
}

}
