#include "car/leds.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

void Leds::start()
{
    EstaNoCarro = true;
    LigDeslPiscaDir = false;
    LigDeslPiscaEsq = false;
    LigDeslLuzes = false;
}

// The headlights take the switch before SistLuzes reads "l", so they follow a
// press one frame late. While the game stands still (the pause) the lights take
// no keys and the signals do not count on.
void Leds::update()
{
    LuzesNormais->set_active(LigDeslLuzes);
    if (!EstaNoCarro || av::time().scale == 0.0f)
        return;
    SistPiscas();
    SistLuzes();
}

void Leds::SistPiscas()
{
    if (Contagem >= static_cast<float>(Tempo))
        Contagem = 0.0f;
    // Both keys in one frame: left first, then right, so the right signal wins.
    if (av::keyboard().key_down("q")) {
        Contagem = 0.0f;
        LigDeslPiscaDir = false;
        LigDeslPiscaEsq = !LigDeslPiscaEsq;
    }
    if (av::keyboard().key_down("e")) {
        Contagem = 0.0f;
        LigDeslPiscaDir = !LigDeslPiscaDir;
        LigDeslPiscaEsq = false;
    }
    if (LigDeslPiscaDir)
        PiscaDireito();
    if (LigDeslPiscaEsq)
        PiscaEsquerdo();
    if (!LigDeslPiscaDir)
        LuzPiscaDir->set_active(false);
    if (!LigDeslPiscaEsq)
        LuzPiscaEsq->set_active(false);
}

void Leds::SistLuzes()
{
    LuzFreio->set_active(av::keyboard().key("s"));
    if (av::keyboard().key_down("l"))
        LigDeslLuzes = !LigDeslLuzes;
}

void Leds::PiscaEsquerdo() { piscar(LuzPiscaEsq); }

void Leds::PiscaDireito() { piscar(LuzPiscaDir); }

// One frame of the cycle: dark up to half the period (halved in integers), lit
// after it, and switched off again in the frame the count reaches the period.
void Leds::piscar(const av::Ref<av::GameObject>& luz)
{
    Contagem = Contagem + 1.0f;
    if (Contagem > static_cast<float>(Tempo / 2))
        luz->set_active(true);
    if (Contagem >= static_cast<float>(Tempo))
        luz->set_active(false);
}

AV_REGISTER(Leds, av::field("Tempo", &Leds::Tempo), av::field("LuzPiscaEsq", &Leds::LuzPiscaEsq),
            av::field("LuzPiscaDir", &Leds::LuzPiscaDir), av::field("LuzFreio", &Leds::LuzFreio),
            av::field("LuzesNormais", &Leds::LuzesNormais), av::field("LigDeslPiscaDir", &Leds::LigDeslPiscaDir),
            av::field("LigDeslPiscaEsq", &Leds::LigDeslPiscaEsq), av::field("LigDeslLuzes", &Leds::LigDeslLuzes),
            av::field("LuzReLigada", &Leds::LuzReLigada), av::field("EstaNoCarro", &Leds::EstaNoCarro),
            av::field("Contagem", &Leds::Contagem))
