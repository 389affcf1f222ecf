#pragma once
// The car's lights on keyboard keys: "q" and "e" toggle the left and right turn
// signals (each switching the other off), "s" lights the brake light while held and
// "l" toggles the headlights. A signal blinks with a period counted in frames, not
// seconds; the two signals share one counter since at most one is on.
#include "engine/core/object.h"

class Leds : public av::Component {
    AV_COMPONENT(Leds)
public:
    int Tempo = 50; // blink period in frames
    av::Ref<av::GameObject> LuzPiscaEsq;
    av::Ref<av::GameObject> LuzPiscaDir;
    av::Ref<av::GameObject> LuzFreio;
    av::Ref<av::GameObject> LuzesNormais;
    bool LigDeslPiscaDir = false;
    bool LigDeslPiscaEsq = false;
    bool LigDeslLuzes = false;
    bool LuzReLigada = false; // nothing reads or writes it
    bool EstaNoCarro = false;
    float Contagem = 0.0f;    // frames counted in the current blink cycle

    void start() override;
    void update() override;

    // The steps of the frame tick.
    void SistPiscas();
    void SistLuzes();
    void PiscaEsquerdo();
    void PiscaDireito();

private:
    void piscar(const av::Ref<av::GameObject>& luz);
};
