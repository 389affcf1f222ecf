#include "garage/car_handoff.h"
#include "engine/core/handle.h"
#include "engine/scene/registry.h"
#include "garage/priced_garage.h"
#include "progress/data_game.h"

void CarroEscolhido::on_enable() { aCaminho = Carro; }

void ChegadaDaGaragem::start()
{
    if (CarroEscolhido::aCaminho < 0)
        return;
    // Taken once: a later visit through the menu's "Jogar" opens at the dealer.
    const int car = CarroEscolhido::aCaminho;
    CarroEscolhido::aCaminho = -1;
    av::Ref<SeleçaoCarros> dealer(game_object().get_component<SeleçaoCarros>());
    DataGame::SelectionIndexCar = car;
    dealer->Começar();
}

AV_REGISTER(CarroEscolhido, av::field("Carro", &CarroEscolhido::Carro))
AV_REGISTER(ChegadaDaGaragem)
