/*
 * Runs a garage in which one shared index decides everything on show: the display object, the buy
 * button, the price and whether the car can be started. Each frame tick stores ownership, takes
 * the index from the click counter when that is in range, and switches the scene's objects to
 * match. Buying looks up a row in a fixed table, charges the shared money and moves the index to
 * the car's ready view. Starting reads the same index again and switches on the matching car.
 */
#include "garage/indexed_garage.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/number_format.h"
#include "engine/scene/registry.h"
#include "garage/garage_steps.h"
#include "progress/data_game.h"

#include <array>

// Counts without limits; SelectionCar::update() is where the range 0 to 14 is applied.
void ButtonClickSelecionCar::Click() { clicks = clicks + 1; }

void ButtonClickSelecionCar::ClickMenos() { clicks = clicks - 1; }

namespace garage {

// Each slot has two indexes, the even one for sale and the next odd one ready. Index 6 is the sale
// of slot 3; index 7 is slot 3 ready, with scene car 2.
IndexView view_at(int index)
{
    if (index < 1 || index > 31)
        return {}; // index 0 is a view of nothing; beyond the ends there is no row
    const int slot = index / 2;
    if (index % 2 == 0)
        return {IndexView::Kind::Sale, slot, -1};
    // Slot 0 has a ready view but no car in the scene.
    return {IndexView::Kind::Ready, slot, slot - 1};
}

namespace {

// The buy operations, ComprarVeiculo2 to ComprarVeiculo15. The irregular rows are the
// game's: ComprarVeiculo12 and ComprarVeiculo13 share a not-enough-money object,
// ComprarVeiculo15 charges the price shown at index 30, and nothing charges
// ValorCarros14 or selects index 29.
constexpr std::array<Purchase, 14> purchases{{
    // car, price field, index, not enough
    {2, 1, 3, 1},
    {3, 2, 5, 2},
    {4, 3, 7, 3},
    {5, 4, 9, 4},
    {6, 5, 11, 5},
    {7, 6, 13, 6},
    {8, 7, 15, 7},
    {9, 8, 17, 8},
    {10, 9, 19, 9},
    {11, 10, 21, 10},
    {12, 11, 23, 11},
    {13, 12, 25, 11},
    {14, 13, 27, 12},
    {15, 15, 31, 13},
}};

// The position is the price number, so the order must be kept: entry 0 is ValorCarros and entry 3
// is ValorCarros3.
constexpr std::array<float SelectionCar::*, 16> price_fields{
    &SelectionCar::ValorCarros,   &SelectionCar::ValorCarros1,  &SelectionCar::ValorCarros2,
    &SelectionCar::ValorCarros3,  &SelectionCar::ValorCarros4,  &SelectionCar::ValorCarros5,
    &SelectionCar::ValorCarros6,  &SelectionCar::ValorCarros7,  &SelectionCar::ValorCarros8,
    &SelectionCar::ValorCarros9,  &SelectionCar::ValorCarros10, &SelectionCar::ValorCarros11,
    &SelectionCar::ValorCarros12, &SelectionCar::ValorCarros13, &SelectionCar::ValorCarros14,
    &SelectionCar::ValorCarros15};

// Buy-button entries that the sale views switch, 0 to 14; slot 15 has none of its
// own and shows slot 14's.
constexpr int last_sale_button = 14;

}

// The rows start at car 2 and must stay in car order: car 12 reads row 10. A car outside 2 to 15
// makes at() throw; car 1 gives -1, which turns into a huge index.
const Purchase& purchase_of(int car) { return purchases.at(static_cast<std::size_t>(car - 2)); }

}

float SelectionCar::price(int field) const { return this->*garage::price_fields.at(static_cast<std::size_t>(field)); }

void SelectionCar::start()
{
    // BotaoComeçar is an object, so its Button has to be fetched first; the garage's content check
    // warns when there is none.
    av::Ref<av::Button> button(BotaoComeçar->get_component<av::Button>());
    button->on_click.add_listener(*this, "Começar", [this] { Começar(); });
}

// Ownership is stored first, so a purchase made since the last tick is kept even if an empty
// reference stops a later step of this one.
void SelectionCar::update()
{
    garage::save_ownership();
    // The counter selects sale views only: 0 gives index 2, 3 gives 8 and 14 gives 30.
    const int clicks = ButtonClickSelecionCar::clicks;
    // Outside 0 to 14 the counter leaves the index as it was last set.
    if (clicks >= 0 && clicks <= 14)
        DataGame::SelectionIndexCar = 2 * clicks + 2;
    // Read back from the shared value because, with the counter out of range, it is whatever
    // Proximo, Anterior or a purchase last set.
    const int index = DataGame::SelectionIndexCar;
    garage::show_only(Veiculos, index);
    BotaoAnterior->set_active(index != 0);
    BotaoProximo->set_active(QuantidadeVeiculos != static_cast<float>(index));
    // Flags are only raised here. A value other than exactly 1 leaves its flag as it was, and car
    // 0 is not looked at.
    for (int n = 1; n <= garage::last_car; ++n)
        if (DataGame::ownership_value(n) == 1.0f)
            DataGame::ownership_flag(n) = true;
    av::log::write(av::format::integer(index));
    show_view(index);
}

void SelectionCar::show_view(int index)
{
    const garage::IndexView view = garage::view_at(index);
    switch (view.kind) {
    case garage::IndexView::Kind::None:
        break;
    case garage::IndexView::Kind::Sale:
        // Each entry is set once, in order; slot 15's pass switches them all off
        // before slot 14's button comes back on.
        for (int entry = 0; entry <= garage::last_sale_button; ++entry)
            BotoesComprar[entry]->set_active(entry == view.slot);
        // Index 30 is slot 15, which matches no entry in the loop. Entry 14 comes on instead,
        // while the price below is still ValorCarros15.
        if (view.slot > garage::last_sale_button)
            BotoesComprar[garage::last_sale_button]->set_active(true);
        ValorVeiculos->text = av::format::general(price(view.slot));
        break;
    case garage::IndexView::Kind::Ready:
        BotaoComeçar->set_active(true);
        // Only this slot's entry goes off. Index 31 uses entry 15, which the sale views do not
        // touch.
        BotoesComprar[view.slot]->set_active(false);
        break;
    }
}

void SelectionCar::Proximo() { DataGame::SelectionIndexCar = DataGame::SelectionIndexCar + 1; }

void SelectionCar::Anterior() { DataGame::SelectionIndexCar = DataGame::SelectionIndexCar - 1; }

// Charges whether or not the car is owned already.
void SelectionCar::comprar(int car)
{
    // For car 13 the row gives price 12, index 25 and not-enough entry 11.
    const garage::Purchase& p = garage::purchase_of(car);
    const float cost = price(p.price_field);
    // Money equal to the cost is enough and leaves 0. A refused purchase changes neither the
    // money, the ownership nor the index.
    if (DataGame::Result >= cost) {
        DataGame::Result = DataGame::Result - cost;
        DataGame::ownership_value(p.car) = 1.0f;
        // The odd index is the car's ready view: car 4 moves to 7, next to its sale view at 6. The
        // new ownership value reaches the store at the next tick.
        DataGame::SelectionIndexCar = p.index;
    } else {
        DinheiroInsuficiente[p.not_enough]->set_active(true);
    }
}

void SelectionCar::Começar()
{
    const garage::IndexView view = garage::view_at(DataGame::SelectionIndexCar);
    // True for every sale view, for an index without a view and for slot 0, so Começar then
    // changes nothing.
    if (view.scene_car < 0)
        return;
    Loadings[0]->set_active(false);
    // Switching the car on is also what makes a CarroEscolhido on it note the car for the town, in
    // its on_enable().
    VeiculosCena[view.scene_car]->set_active(true);
    PRONTO[0]->set_active(true);
}

AV_REGISTER(ButtonClickSelecionCar, av::operation("Click", &ButtonClickSelecionCar::Click),
            av::operation("ClickMenos", &ButtonClickSelecionCar::ClickMenos))
AV_CLASS_VALUE(ButtonClickSelecionCar, clicks)

AV_REGISTER(SelectionCar, av::field("BotaoProximo", &SelectionCar::BotaoProximo),
            av::field("BotaoAnterior", &SelectionCar::BotaoAnterior), av::field("Veiculos", &SelectionCar::Veiculos),
            av::field("BotoesComprar", &SelectionCar::BotoesComprar),
            av::field("DinheiroInsuficiente", &SelectionCar::DinheiroInsuficiente),
            av::field("Cenas", &SelectionCar::Cenas), av::field("ValorCarros", &SelectionCar::ValorCarros),
            av::field("ValorCarros1", &SelectionCar::ValorCarros1), av::field("ValorCarros2", &SelectionCar::ValorCarros2),
            av::field("ValorCarros3", &SelectionCar::ValorCarros3), av::field("ValorCarros4", &SelectionCar::ValorCarros4),
            av::field("ValorCarros5", &SelectionCar::ValorCarros5), av::field("ValorCarros6", &SelectionCar::ValorCarros6),
            av::field("ValorCarros7", &SelectionCar::ValorCarros7), av::field("ValorCarros8", &SelectionCar::ValorCarros8),
            av::field("ValorCarros9", &SelectionCar::ValorCarros9),
            av::field("ValorCarros10", &SelectionCar::ValorCarros10),
            av::field("ValorCarros11", &SelectionCar::ValorCarros11),
            av::field("ValorCarros12", &SelectionCar::ValorCarros12),
            av::field("ValorCarros13", &SelectionCar::ValorCarros13),
            av::field("ValorCarros14", &SelectionCar::ValorCarros14),
            av::field("ValorCarros15", &SelectionCar::ValorCarros15),
            av::field("BotaoComeçar", &SelectionCar::BotaoComeçar),
            av::field("QuantidadeVeiculos", &SelectionCar::QuantidadeVeiculos),
            av::field("ValorVeiculos", &SelectionCar::ValorVeiculos), av::field("Loadings", &SelectionCar::Loadings),
            av::field("VeiculosCena", &SelectionCar::VeiculosCena), av::field("PRONTO", &SelectionCar::PRONTO),
            av::operation("Proximo", &SelectionCar::Proximo), av::operation("Anterior", &SelectionCar::Anterior),
            av::operation("Começar", &SelectionCar::Começar),
            av::operation("ComprarVeiculo2", &SelectionCar::ComprarVeiculo2),
            av::operation("ComprarVeiculo3", &SelectionCar::ComprarVeiculo3),
            av::operation("ComprarVeiculo4", &SelectionCar::ComprarVeiculo4),
            av::operation("ComprarVeiculo5", &SelectionCar::ComprarVeiculo5),
            av::operation("ComprarVeiculo6", &SelectionCar::ComprarVeiculo6),
            av::operation("ComprarVeiculo7", &SelectionCar::ComprarVeiculo7),
            av::operation("ComprarVeiculo8", &SelectionCar::ComprarVeiculo8),
            av::operation("ComprarVeiculo9", &SelectionCar::ComprarVeiculo9),
            av::operation("ComprarVeiculo10", &SelectionCar::ComprarVeiculo10),
            av::operation("ComprarVeiculo11", &SelectionCar::ComprarVeiculo11),
            av::operation("ComprarVeiculo12", &SelectionCar::ComprarVeiculo12),
            av::operation("ComprarVeiculo13", &SelectionCar::ComprarVeiculo13),
            av::operation("ComprarVeiculo14", &SelectionCar::ComprarVeiculo14),
            av::operation("ComprarVeiculo15", &SelectionCar::ComprarVeiculo15))
