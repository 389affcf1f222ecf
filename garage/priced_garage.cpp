/*
 * Keeps the selection screen in step with DataGame by polling. Stepping and buying mostly change
 * DataGame, and the next update reads the index and ownership values back to set the display
 * object, price text and images. XX2 carries the ownership answer from one tick to the next, and
 * IndexComprar carries the index from update to Comprar1. Começar reads DataGame directly instead.
 */
#include "garage/priced_garage.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/number_format.h"
#include "engine/scene/registry.h"
#include "garage/garage_steps.h"
#include "progress/data_game.h"

using garage::is_car;
using garage::last_car;

void SeleçaoCarros::start()
{
    // Only the start button gets its listener in code; the other operations are exposed by name in
    // the registration below.
    av::Ref<av::Button> button(BotaoComeçar->game_object().get_component<av::Button>());
    button->on_click.add_listener(*this, "Começar", [this] { Começar(); });
}

void SeleçaoCarros::update()
{
    const int index = DataGame::SelectionIndexCar;
    IndexComprar = static_cast<float>(index);
    DataGame::CarroFloat = 1.0f;
    // Runs after car 0 is marked, so its 1 is among the saved values, but before the flag loop: a
    // value raised there is saved on the next tick.
    garage::save_ownership();
    garage::show_only(Veiculos, index);
    // The index is checked because it picks an entry of the price array; outside the car range the
    // text keeps the last price.
    if (is_car(index))
        ValorVeiculosUI->text = av::format::general(ValorVeiculos[index]);
    for (int n = 0; n <= last_car; ++n)
        if (DataGame::ownership_flag(n))
            DataGame::ownership_value(n) = 1.0f;
    av::log::write(av::format::general(DataGame::CarroFloat));
    // XX2 is still the previous tick's answer, so the images follow a change of car
    // or of ownership one frame late.
    if (XX2)
        botaocompra();
    else
        botaocompra1();
    BotaoProximo->set_active(QuantidadeVeiculos != static_cast<float>(index));
    if (is_car(index)) {
        // A stored value that is neither 1 nor 0 leaves XX2 as the previous car had it.
        const float owned = DataGame::ownership_value(index);
        if (owned == 1.0f)
            XX2 = true;
        if (owned == 0.0f)
            XX2 = false;
    }
    // Coming last, the reset lasts until the next tick, which marks car 0 as owned again and
    // raises every car whose flag is still set.
    if (av::keyboard().developer_key_down("b"))
        for (int n = 0; n <= last_car; ++n)
            DataGame::ownership_value(n) = 0.0f;
}

// Stepping only writes the shared index; the view changes when update next reads it.
void SeleçaoCarros::Proximo() { DataGame::SelectionIndexCar = DataGame::SelectionIndexCar + 1; }

void SeleçaoCarros::Anterior() { DataGame::SelectionIndexCar = DataGame::SelectionIndexCar - 1; }

void SeleçaoCarros::Comprar1()
{
    for (int k = 0; k <= last_car; ++k) {
        // At most one k matches, so one press buys at most one car; an index outside the car range
        // matches none and nothing is charged.
        if (IndexComprar != static_cast<float>(k))
            continue;
        const float price = ValorVeiculos[k];
        // A balance equal to the price is enough: 500 against a price of 500 buys the car and
        // leaves 0.
        if (DataGame::Result >= price) {
            DataGame::ownership_value(k) = 1.0f;
            DataGame::Result = DataGame::Result - price;
        } else {
            DinheiroInsuficiente[k]->set_active(true);
        }
    }
}

void SeleçaoCarros::Começar()
{
    const int index = DataGame::SelectionIndexCar;
    // Without this check an index outside the car range would reach past VeiculosCena.
    if (!is_car(index))
        return;
    Loadings[0]->set_active(false);
    VeiculosCena[index]->set_active(true);
    PRONTO[0]->set_active(true);
}

void SeleçaoCarros::botaocompra()
{
    // Both images are set on each call, so repeating it every tick is harmless and the two are
    // never enabled together.
    BotaoComprar->set_enabled(false);
    BotaoComeçar->set_enabled(true);
}

void SeleçaoCarros::botaocompra1()
{
    BotaoComprar->set_enabled(true);
    BotaoComeçar->set_enabled(false);
}

AV_REGISTER(SeleçaoCarros, av::field("BotaoProximo", &SeleçaoCarros::BotaoProximo),
            av::field("BotaoAnterior", &SeleçaoCarros::BotaoAnterior), av::field("Veiculos", &SeleçaoCarros::Veiculos),
            av::field("ValorVeiculos", &SeleçaoCarros::ValorVeiculos),
            av::field("DinheiroInsuficiente", &SeleçaoCarros::DinheiroInsuficiente),
            av::field("IndexComprar", &SeleçaoCarros::IndexComprar),
            av::field("BotaoComprar", &SeleçaoCarros::BotaoComprar),
            av::field("BotaoComeçar", &SeleçaoCarros::BotaoComeçar),
            av::field("ValorVeiculosUI", &SeleçaoCarros::ValorVeiculosUI), av::field("XX2", &SeleçaoCarros::XX2),
            av::field("QuantidadeVeiculos", &SeleçaoCarros::QuantidadeVeiculos),
            av::field("Loadings", &SeleçaoCarros::Loadings), av::field("VeiculosCena", &SeleçaoCarros::VeiculosCena),
            av::field("PRONTO", &SeleçaoCarros::PRONTO), av::operation("Proximo", &SeleçaoCarros::Proximo),
            av::operation("Anterior", &SeleçaoCarros::Anterior), av::operation("Comprar1", &SeleçaoCarros::Comprar1),
            av::operation("Começar", &SeleçaoCarros::Começar),
            av::operation("botaocompra", &SeleçaoCarros::botaocompra),
            av::operation("botaocompra1", &SeleçaoCarros::botaocompra1))
