#include "car/painel_abertura.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"

void PainelAbertura::start()
{
    // Without an active object of that name, or without a button on it, the start
    // stops here and the panel stays shut for good.
    if (!myButton)
        myButton.reset(av::world().find(m_button_name));
    av::Ref<av::Button> button(myButton->get_component<av::Button>());
    button->on_click.add_listener(*this, "AbrirFecharPortaMalas", [this] { AbrirFecharPortaMalas(); });
}

void PainelAbertura::AbrirFecharPortaMalas() { isOpened = !isOpened; }

// Writes the orientation every frame, also at rest.
void PainelAbertura::update()
{
    const av::Quat target = av::euler(isOpened ? RotacIncial : RotacFinal);
    const float t = av::time().delta;
    av::Transform& lid = PortaMalas->transform;
    lid.set_local_rotation(av::nlerp(lid.local_rotation(), target, t));
}

namespace {

template <class Panel> bool register_panel()
{
    return av::register_component<Panel>(
        av::field("ativarPitch", &Panel::ativarPitch), av::field("RotacIncial", &Panel::RotacIncial),
        av::field("RotacFinal", &Panel::RotacFinal), av::field("PortaMalas", &Panel::PortaMalas),
        av::field("myButton", &Panel::myButton), av::field("PortaAberta", &Panel::PortaAberta),
        av::field("PortaFechada", &Panel::PortaFechada), av::field("isOpened", &Panel::isOpened));
}

[[maybe_unused]] const bool registered = register_panel<CAPO>() && register_panel<PORTADIREITA>() &&
                                         register_panel<PORTAESQUERDA>() && register_panel<PORTAATRASDIREITA>() &&
                                         register_panel<PORTAATRASESQUERDA>() && register_panel<PortaMalaUno>();

}
