#include "engine/ui/widgets.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/ui/pointer_target.h"

#include <cmath>

namespace av {

bool Button::click()
{
    if (!is_active_and_enabled() || !interactable || greyed())
        return false;
    on_click.invoke();
    return true;
}

bool Button::greyed() const
{
    const Image* image = game_object().get_component<Image>();
    return image && !image->enabled();
}

void Button::on_enable() { m_enabled_frame = time().frame; }

void Button::update()
{
    if (!key.empty() && m_enabled_frame != time().frame && keyboard().key_down(key) && reachable())
        click();
}

// The key presses the button as the pointer would at its middle: not through a veil
// or a panel drawn over it. The layout is the reference window's, so that whether a
// key reaches a button does not hang on the window's size (and headless runs, which
// have none, agree with the game in a window). A button outside the interface's
// layout has nothing drawn over it.
bool Button::reachable()
{
    const std::vector<UiElement> elements = layout_ui(world(), 1280.0f, 720.0f);
    const UiElement* own = find_element(elements, game_object());
    return !own || pointer_target(elements, own->rect.center()).widget == this;
}

void Image::set_fill_amount(float amount) { m_fill_amount = std::isnan(amount) ? 0.0f : clamp01(amount); }

void Slider::clamp_value()
{
    m_value = std::isnan(m_value) ? m_min : clamp(m_value, std::min(m_min, m_max), std::max(m_min, m_max));
}

void Slider::set_value(float v)
{
    const float before = m_value;
    m_value = v;
    clamp_value();
    if (m_value == before)
        return;
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        Listener l = m_listeners[i];
        if (Component* owner = l.owner.get())
            World::guarded(*owner, l.step, [&] { l.call(m_value); });
    }
}

void Slider::set_min_value(float v)
{
    m_min = v;
    set_value(m_value);
}

void Slider::set_max_value(float v)
{
    m_max = v;
    set_value(m_value);
}

void Slider::add_listener(Component& owner, const char* step, std::function<void(float)> call)
{
    m_listeners.push_back({Ref<Component>(owner), step, std::move(call)});
}

void InputField::type(const std::string& typed)
{
    text += typed;
    if (character_limit > 0 && text.size() > static_cast<std::size_t>(character_limit)) {
        // Cut at a character boundary, never inside a UTF-8 sequence.
        std::size_t cut = static_cast<std::size_t>(character_limit);
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
}

}

using namespace av;
AV_REGISTER(Button, field("interactable", &Button::interactable), field("on_click", &Button::on_click),
            field("key", &Button::key))
AV_REGISTER(Text, field("text", &Text::text), field("font_size", &Text::font_size), field("color", &Text::color))
AV_REGISTER(Image, field("image_type", &Image::type), field("fill_method", &Image::fill_method),
            field("fill_origin", &Image::fill_origin), field("color", &Image::color),
            property("fill_amount", &Image::fill_amount, &Image::set_fill_amount))
// Scene data is read in key order (max_value, min_value, value), so the value is
// clamped into the scene's range, not the default one.
AV_REGISTER(Slider, property("max_value", &Slider::max_value, &Slider::set_max_value),
            property("min_value", &Slider::min_value, &Slider::set_min_value),
            property("value", &Slider::value, &Slider::set_value))
AV_REGISTER(Drawing)
AV_REGISTER(InputField, field("text", &InputField::text), field("character_limit", &InputField::character_limit))
