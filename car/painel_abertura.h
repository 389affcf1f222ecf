#pragma once
// The car's opening panels: hood, four doors and trunk. A click on the panel's
// on-screen button flips which of two orientations it seeks, and every frame the
// panel turns a share of the remaining angle toward it (the frame's duration, at
// most all of it), so it moves fast at first and settles slowly; a click mid-swing
// sends it back from wherever it is. The six classes behave alike and differ only
// in the name of the button they look up when first activated.
#include "engine/core/object.h"

#include <string>
#include <utility>

class PainelAbertura : public av::Component {
public:
    bool ativarPitch = false;         // no step reads it
    av::Vec3 RotacIncial{0.0f};       // Euler degrees, sought while isOpened
    av::Vec3 RotacFinal{0.0f};        // Euler degrees, sought while not isOpened (from the first frame)
    av::Ref<av::GameObject> PortaMalas;   // the panel that moves, in its parent's space
    av::Ref<av::GameObject> myButton;     // found by name at the start step
    av::Ref<av::GameObject> PortaAberta;  // no step reads it
    av::Ref<av::GameObject> PortaFechada; // no step reads it
    bool isOpened = false;

    void start() override;
    void update() override;

    const std::string& button_name() const { return m_button_name; }

protected:
    explicit PainelAbertura(std::string button_name) : m_button_name(std::move(button_name)) {}

private:
    void AbrirFecharPortaMalas();

    std::string m_button_name;
};

class CAPO : public PainelAbertura {
    AV_COMPONENT(CAPO)
public:
    CAPO() : PainelAbertura("CAPO1") {}
};

class PORTADIREITA : public PainelAbertura {
    AV_COMPONENT(PORTADIREITA)
public:
    PORTADIREITA() : PainelAbertura("PORTADIREITO") {}
};

class PORTAESQUERDA : public PainelAbertura {
    AV_COMPONENT(PORTAESQUERDA)
public:
    PORTAESQUERDA() : PainelAbertura("PORTAESQUERDO") {}
};

class PORTAATRASDIREITA : public PainelAbertura {
    AV_COMPONENT(PORTAATRASDIREITA)
public:
    PORTAATRASDIREITA() : PainelAbertura("PORTAATRASDIREITO1") {}
};

class PORTAATRASESQUERDA : public PainelAbertura {
    AV_COMPONENT(PORTAATRASESQUERDA)
public:
    PORTAATRASESQUERDA() : PainelAbertura("PORTAATRASESQUERDO") {}
};

class PortaMalaUno : public PainelAbertura {
    AV_COMPONENT(PortaMalaUno)
public:
    PortaMalaUno() : PainelAbertura("PortaMala") {}
};
