#pragma once
// The indexed garage: two selection indices per car slot, 2m the slot's sale view
// (its buy button and price) and 2m + 1 its ready view (the start button). A
// class-wide click counter browses the sale views; fourteen purchases charge a
// price, mark a car as owned and select a ready view; Começar switches on the car
// of a ready view. Every frame it also saves the ownership values, turns owned
// values into flags and logs the index.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

#include <string>

// The browse buttons' companion: moves the counter that the garage turns into an
// index. The counter is class-wide, kept across scene loads and never bounded.
class ButtonClickSelecionCar : public av::Component {
    AV_COMPONENT(ButtonClickSelecionCar)
public:
    static inline int clicks = 0;

    void Click();
    void ClickMenos();
};

namespace garage {

// What a selection index shows.
struct IndexView {
    enum class Kind { None, Sale, Ready };
    Kind kind = Kind::None;
    int slot = -1;       // m of index 2m or 2m + 1
    int scene_car = -1;  // the VeiculosCena entry that Começar switches on; -1 for none
};
IndexView view_at(int index);

// One buy operation: the car it marks as owned, which ValorCarros field it charges,
// the index it selects, and the DinheiroInsuficiente entry for a short balance.
struct Purchase {
    int car;
    int price_field;
    int index;
    int not_enough;
};
const Purchase& purchase_of(int car); // car 2 to 15

}

class SelectionCar : public av::Component {
    AV_COMPONENT(SelectionCar)
public:
    av::Ref<av::GameObject> BotaoProximo;                    // hidden while the index equals QuantidadeVeiculos
    av::Ref<av::GameObject> BotaoAnterior;                   // hidden at index 0
    av::Array<av::Ref<av::GameObject>> Veiculos;             // display object per index, 32 entries
    av::Array<av::Ref<av::GameObject>> BotoesComprar;        // buy buttons, 16 entries
    av::Array<av::Ref<av::GameObject>> DinheiroInsuficiente; // not-enough-money objects, 14 entries
    av::Array<std::string> Cenas;                            // kept for the scene; read by nothing
    float ValorCarros = 0.0f;                                // kept for the scene; read by nothing
    float ValorCarros1 = 0.0f;
    float ValorCarros2 = 0.0f;
    float ValorCarros3 = 0.0f;
    float ValorCarros4 = 0.0f;
    float ValorCarros5 = 0.0f;
    float ValorCarros6 = 0.0f;
    float ValorCarros7 = 0.0f;
    float ValorCarros8 = 0.0f;
    float ValorCarros9 = 0.0f;
    float ValorCarros10 = 0.0f;
    float ValorCarros11 = 0.0f;
    float ValorCarros12 = 0.0f;
    float ValorCarros13 = 0.0f;
    float ValorCarros14 = 0.0f;
    float ValorCarros15 = 0.0f;
    av::Ref<av::GameObject> BotaoComeçar;                    // its button is bound to Começar at the start
    float QuantidadeVeiculos = 0.0f;
    av::Ref<av::Text> ValorVeiculos;                         // the price of the sale view on show
    av::Array<av::Ref<av::GameObject>> Loadings;             // entry 0 goes off at the start
    av::Array<av::Ref<av::GameObject>> VeiculosCena;         // the car of slot m at entry m - 1, 15 entries
    av::Array<av::Ref<av::GameObject>> PRONTO;               // entry 0 comes on at the start

    void start() override;
    void update() override;

    void Proximo();
    void Anterior();
    void Começar();
    void ComprarVeiculo2() { comprar(2); }
    void ComprarVeiculo3() { comprar(3); }
    void ComprarVeiculo4() { comprar(4); }
    void ComprarVeiculo5() { comprar(5); }
    void ComprarVeiculo6() { comprar(6); }
    void ComprarVeiculo7() { comprar(7); }
    void ComprarVeiculo8() { comprar(8); }
    void ComprarVeiculo9() { comprar(9); }
    void ComprarVeiculo10() { comprar(10); }
    void ComprarVeiculo11() { comprar(11); }
    void ComprarVeiculo12() { comprar(12); }
    void ComprarVeiculo13() { comprar(13); }
    void ComprarVeiculo14() { comprar(14); }
    void ComprarVeiculo15() { comprar(15); }

    // ValorCarros1 to ValorCarros15 by number.
    float price(int field) const;

private:
    void comprar(int car);
    void show_view(int index);
};
