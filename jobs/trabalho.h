#pragma once
// The city's paid jobs: the mail car, the delivery man with backpack and motorbike,
// and four trailer routes that share one trailer. A job is only the active flags of
// its objects: a start switches them on, a completion switches them off and pays
// into the balance. Every operation is a button's click target.
#include "engine/core/object.h"

class Trabalho : public av::Component {
    AV_COMPONENT(Trabalho)
public:
    av::Ref<av::GameObject> Carretinha;
    av::Ref<av::GameObject> Mochila;
    av::Ref<av::GameObject> CarroCorreios;
    av::Ref<av::GameObject> MotoEntrega;
    av::Ref<av::GameObject> PointCorreios;
    av::Ref<av::GameObject> PointEntregador;
    av::Ref<av::GameObject> PointCarretinha1;
    av::Ref<av::GameObject> PointCarretinha2;
    av::Ref<av::GameObject> PointCarretinha3;
    av::Ref<av::GameObject> PointCarretinha4;
    av::Ref<av::GameObject> Carga1; // no operation switches it
    av::Ref<av::GameObject> Carga2;
    av::Ref<av::GameObject> Carga3;
    av::Ref<av::GameObject> Carga4;
    av::Ref<av::GameObject> Carga5;
    av::Ref<av::GameObject> Carga6;
    float ValorCorreios = 0.0f;
    float ValorEntregador = 0.0f;
    float ValorCarretinha1 = 0.0f;
    float ValorCarretinha2 = 0.0f;
    float ValorCarretinha3 = 0.0f;
    float ValorCarretinha4 = 0.0f;
    // 0: not parked, anything else parked. Only a trailer start reads it.
    float CarroEstacionado = 0.0f;
    av::Ref<av::GameObject> EstacioneVeiculo;

    void update() override;

    void VeiculoEstacionado();

    void EntregaCarroCorreiosV();
    void EntregaEntregadorV();
    void EntregaCarretinha1V();
    void EntregaCarretinha2V();
    void EntregaCarretinha3V();
    void EntregaCarretinha4V();

    void EntregarCarroCorreiosV();
    void EntregarEntregadorV();
    void EntregarCarretinha1V();
    void EntregarCarretinha2V();
    void EntregarCarretinha3V();
    void EntregarCarretinha4V();
};
