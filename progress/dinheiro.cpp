#include "progress/dinheiro.h"
#include "engine/core/world.h"
#include "engine/platform/number_format.h"
#include "engine/platform/preference_store.h"
#include "engine/scene/registry.h"
#include "progress/data_game.h"

void Dinheiro::update()
{
    // Formatting is the frame's dearest step here: done again only when the balance
    // (or the text shown) has changed.
    if (DataGame::Result != m_mostrado || MoneyUI->text != m_texto) {
        m_mostrado = DataGame::Result;
        m_texto = av::format::currency0(m_mostrado);
        MoneyUI->text = m_texto;
    }
    av::preferences().set_float("Dinheiro", DataGame::Result);
    if (av::keyboard().developer_key_down("e"))
        DataGame::Result = DataGame::Result + 1000000.0f;
    if (av::keyboard().developer_key_down("t"))
        DataGame::Result = DataGame::Result + -1000000.0f;
}

void Dinheiro::DINHEIROPOW() { DataGame::Result = DataGame::Result + 35000.0f; }

AV_REGISTER(Dinheiro, av::field("MoneyUI", &Dinheiro::MoneyUI), av::operation("DINHEIROPOW", &Dinheiro::DINHEIROPOW))
