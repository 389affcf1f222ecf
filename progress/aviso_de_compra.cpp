#include "progress/aviso_de_compra.h"
#include "engine/scene/registry.h"
#include "progress/aviso_de_pagamento.h"
#include "progress/data_game.h"

#include <algorithm>

namespace {
int carros(const av::Array<std::string>& nomes) { return std::min(static_cast<int>(nomes.size()), DataGame::car_count); }
}

void AvisoDeCompra::lembrar()
{
    m_saldo = DataGame::Result;
    m_meus.assign(static_cast<std::size_t>(carros(Nomes)), false);
    for (int n = 0; n < carros(Nomes); ++n)
        m_meus[static_cast<std::size_t>(n)] = DataGame::ownership_value(n) == 1.0f;
}

void AvisoDeCompra::start() { lembrar(); }

// A garage also marks as owned, in its first frames, the cars that the saved flags
// say are owned; only a car bought with money counts as a purchase.
void AvisoDeCompra::update()
{
    const bool pagou = DataGame::Result < m_saldo;
    for (int n = 0; pagou && n < carros(Nomes); ++n) {
        if (m_meus[static_cast<std::size_t>(n)] || DataGame::ownership_value(n) != 1.0f)
            continue;
        Aviso->text = "Compra confirmada: " + Nomes[n];
        mostrar_de_novo(Aviso->game_object());
    }
    lembrar();
}

AV_REGISTER(AvisoDeCompra, av::field("Aviso", &AvisoDeCompra::Aviso), av::field("Nomes", &AvisoDeCompra::Nomes))
