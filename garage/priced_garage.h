#pragma once
// The priced garage: sixteen cars, car k at selection index k, prices from an
// array, one buy operation for the car on show, and buy or start image by whether
// the car on show is owned. Every frame it also marks car 0 as owned, saves the
// ownership values, turns ownership flags into values, logs car 0's value and
// clears ownership when "b" goes down.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class SeleçaoCarros : public av::Component {
    AV_COMPONENT(SeleçaoCarros)
public:
    av::Ref<av::GameObject> BotaoProximo;               // hidden while the index equals QuantidadeVeiculos
    av::Ref<av::GameObject> BotaoAnterior;              // kept for the scene; never touched
    av::Array<av::Ref<av::GameObject>> Veiculos;        // display object per index
    av::Array<float> ValorVeiculos;                     // price of car k at entry k, 16 entries
    av::Array<av::Ref<av::GameObject>> DinheiroInsuficiente; // not-enough-money object of car k, 16 entries
    float IndexComprar = 0.0f;                          // the index as of the last frame tick
    av::Ref<av::Image> BotaoComprar;                    // enabled while the car on show is not owned
    av::Ref<av::Image> BotaoComeçar;                    // enabled while it is owned; its button starts
    av::Ref<av::Text> ValorVeiculosUI;                  // the price of the car on show
    bool XX2 = false;                                   // whether the car on show counts as owned
    float QuantidadeVeiculos = 0.0f;
    av::Array<av::Ref<av::GameObject>> Loadings;        // entry 0 goes off at the start
    av::Array<av::Ref<av::GameObject>> VeiculosCena;    // the cars in the scene, car k at entry k, 16 entries
    av::Array<av::Ref<av::GameObject>> PRONTO;          // entry 0 comes on at the start

    void start() override;
    void update() override;

    void Proximo();
    void Anterior();
    void Comprar1();
    void Começar();
    void botaocompra();
    void botaocompra1();
};
