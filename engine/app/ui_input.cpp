/*
 * Turns pointer, text and key calls into effects on buttons, sliders and input fields. A press is
 * looked up in a fresh layout and remembered per pointer, or moves the keyboard focus when it
 * lands on an input field; later moves and releases act on what that pointer pressed. Hover,
 * presses and focus change at once, while changes to the widgets go through the world's input
 * queue as closures that check the widget again when they run.
 */
#include "engine/app/ui_input.h"
#include "engine/core/world.h"
#include "engine/ui/pointer_target.h"
#include "engine/ui/widgets.h"

namespace av {

void UiInput::tell(UiEvent::Kind kind, int pointer, Vec2 at, std::string text)
{
    if (m_observer)
        m_observer({kind, pointer, at, std::move(text), static_cast<int>(m_width), static_cast<int>(m_height)});
}

void UiInput::set_window_size(int width, int height)
{
    // An unchanged size stops here, so a caller may pass the size every frame without filling a
    // recording with resizes.
    if (static_cast<float>(width) == m_width && static_cast<float>(height) == m_height)
        return;
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    tell(UiEvent::Kind::Resize);
}

UiInput::Target UiInput::hit(Vec2 at) const
{
    const std::vector<UiElement> elements = layout_ui(m_world, m_width, m_height);
    const PointerTarget t = pointer_target(elements, at);
    if (!t.widget)
        return {};
    // The rectangle is kept with the widget: a drag goes on measuring against the slider as it lay
    // when pressed, even if the layout moves meanwhile.
    return {Ref<Component>(t.widget), t.element->rect};
}

void UiInput::drag(const Ref<Component>& widget, const ScreenRect& rect, float x)
{
    auto* slider = dynamic_cast<Slider*>(widget.get());
    if (!slider)
        return;
    const float fraction = slider_fraction_at(rect, x);
    // The fraction is fixed now but the range is read on delivery: 0.25 on a slider from 10 to 50
    // sets 10 + 0.25 * 40 = 20. A slider disabled in between is left alone.
    m_world.queue_input([widget, fraction] {
        if (auto* s = dynamic_cast<Slider*>(widget.get()); s && s->is_active_and_enabled())
            s->set_value(s->min_value() + fraction * (s->max_value() - s->min_value()));
    });
}

void UiInput::pointer_down(int pointer, Vec2 at)
{
    tell(UiEvent::Kind::PointerDown, pointer, at);
    const Target t = hit(at);
    Component* widget = t.widget.get();
    if (!widget || widget != m_focused.get())
        m_focused.reset(); // a press anywhere else takes the keyboard from the field
    if (!widget)
        return;
    // A field takes the focus on the press itself and never enters m_pressed, so moves and the
    // release of that pointer are not reported.
    if (dynamic_cast<InputField*>(widget)) {
        m_focused = t.widget;
        return;
    }
    m_pressed[pointer] = t;
    drag(t.widget, t.rect, at.x);
}

void UiInput::pointer_move(int pointer, Vec2 at)
{
    if (pointer == 0)
        m_hovered = hit(at).widget;
    if (auto it = m_pressed.find(pointer); it != m_pressed.end()) {
        tell(UiEvent::Kind::PointerMove, pointer, at);
        drag(it->second.widget, it->second.rect, at.x);
    }
}

void UiInput::pointer_up(int pointer, Vec2 at)
{
    auto it = m_pressed.find(pointer);
    if (it == m_pressed.end())
        return;
    tell(UiEvent::Kind::PointerUp, pointer, at);
    // Copied before the erase, which destroys the entry the iterator points to.
    const Target pressed = it->second;
    m_pressed.erase(it);
    // Only a button does anything on release, and only if the pointer is still over it; a slider
    // already has its value from the last drag.
    if (dynamic_cast<Button*>(pressed.widget.get()) && hit(at).widget == pressed.widget) {
        const Ref<Component> widget = pressed.widget;
        m_world.queue_input([widget] {
            if (auto* b = dynamic_cast<Button*>(widget.get()))
                b->click();
        });
    }
}

void UiInput::release_all()
{
    tell(UiEvent::Kind::FocusLost);
    m_pressed.clear();
    m_hovered.reset();
    m_focused.reset();
}

bool UiInput::typing() const
{
    // Checked on each call, so a focused field that gets disabled stops taking the keyboard
    // without anyone clearing m_focused.
    auto* f = dynamic_cast<InputField*>(m_focused.get());
    return f && f->is_active_and_enabled();
}

void UiInput::text(const std::string& typed)
{
    if (!typing() || typed.empty())
        return;
    tell(UiEvent::Kind::Text, 0, Vec2(0.0f), typed);
    const Ref<Component> widget = m_focused;
    m_world.queue_input([widget, typed] {
        if (auto* f = dynamic_cast<InputField*>(widget.get()); f && f->is_active_and_enabled())
            f->type(typed);
    });
}

// Observers hear of each key that arrives while typing, even of those handed on to the game. A
// lone "f" is kept for the field; "f5" has a digit second and returns false.
bool UiInput::key(const std::string& name)
{
    if (!typing())
        return false;
    tell(UiEvent::Kind::Key, 0, Vec2(0.0f), name);
    if (name == "backspace") {
        const Ref<Component> widget = m_focused;
        m_world.queue_input([widget] {
            auto* f = dynamic_cast<InputField*>(widget.get());
            if (!f || !f->is_active_and_enabled() || f->text.empty())
                return;
            // The whole last character, however many bytes of UTF-8 it takes.
            std::size_t cut = f->text.size() - 1;
            // Continuation bytes look like 10xxxxxx. For "aé" (61 C3 A9) the cut starts at A9,
            // steps back to C3 and leaves "a".
            while (cut > 0 && (static_cast<unsigned char>(f->text[cut]) & 0xC0) == 0x80)
                --cut;
            f->text.resize(cut);
        });
        return true;
    }
    // The focus goes at once, but text already queued still arrives, since its closure holds its
    // own reference to the field.
    if (name == "return" || name == "enter" || name == "escape") {
        m_focused.reset();
        return true;
    }
    // Function keys still reach the game; everything else is the field's.
    return !(name.size() >= 2 && name[0] == 'f' && name[1] >= '1' && name[1] <= '9');
}

bool UiInput::held(const Button& button) const
{
    for (auto& [pointer, target] : m_pressed)
        if (target.widget.get() == &button)
            return true;
    return false;
}

UiInteraction UiInput::interaction() const
{
    UiInteraction ui;
    ui.hovered = m_hovered.get();
    for (auto& [pointer, target] : m_pressed)
        if (Component* c = target.widget.get())
            ui.pressed.push_back(c);
    ui.focused = typing() ? dynamic_cast<const InputField*>(m_focused.get()) : nullptr;
    return ui;
}

}
