/*
 * Compares the shared balance with a copy from the previous frame and announces a rise as a
 * payment.
 */
#include "progress/aviso_de_pagamento.h"
#include "engine/platform/number_format.h"
#include "engine/scene/registry.h"
#include "progress/data_game.h"

void mostrar_de_novo(av::GameObject& aviso)
{
    // Switching off first makes the next line a real change of state even when the notice is
    // already showing.
    aviso.set_active(false);
    aviso.set_active(true);
}

void AvisoDePagamento::start() { m_saldo = DataGame::Result; }

void AvisoDePagamento::update()
{
    const float ganho = DataGame::Result - m_saldo;
    // Stored before the early return so that spending lowers the baseline too: 5000, then 3000,
    // then 3500 shows a payment of 500.
    m_saldo = DataGame::Result;
    if (!(ganho > 0.0f))
        return;
    Aviso->text = "+" + av::format::currency0(ganho);
    mostrar_de_novo(Aviso->game_object());
}

AV_REGISTER(AvisoDePagamento, av::field("Aviso", &AvisoDePagamento::Aviso))
