"""The pause panel, `HUD/Pausa`: Escape (or the HUD's pause button) opens it over the
driving and stops the game's clock. Three pages in the window's middle: the main
one (continue, controls, quality, volume, menu, quit), the controls, and the
question before leaving a running job for the menu. A screen-wide veil under them
keeps the pointer off the HUD while the game stands still.

The payment notice sits here too: "+R$ 1.500" over the road for a few seconds.
"""
from .comum import aviso, botao, cheio, layout, painel, texto

FUNDO = [0.07, 0.09, 0.13, 0.94]
BOTAO = [0.16, 0.19, 0.26, 0.95]
ATIVO = [0.15, 0.45, 0.85, 0.95]
VERMELHO = [0.5, 0.15, 0.15, 0.95]
TITULO = [0.85, 0.88, 0.92]

TECLADO = "\n".join([
    "W ou seta para cima: acelerar",
    "S ou seta para baixo: frear e dar ré",
    "A / D ou setas: virar",
    "Espaço: freio de mão",
    "Q / E: pisca esquerdo / direito",
    "L: faróis",
    "J / K: girar a câmera",
    "R: endireitar o carro",
    "Esc: pausa    F1: controles",
    "F3: quadros por segundo",
    "F11: tela cheia",
])
CONTROLE = "\n".join([
    "Alavanca esquerda: virar",
    "Gatilho direito: acelerar",
    "Gatilho esquerdo: frear e dar ré",
    "A: freio de mão",
    "LB / RB: pisca esquerdo / direito",
    "Start: pausa",
])


def _operacao(nome, rotulo, y, operacao, cor=BOTAO, alvo=("HUD/Pausa", "Pausa")):
    return botao(nome, rotulo, layout((0.5, 1), (400, 50), (0, y), pivot=(0.5, 1)), cor,
                 [alvo + (operacao,)], tamanho=22)


def _principal():
    niveis = [("Baixa", "Baixa", "Low"), ("Media", "Média", "Medium"), ("Alta", "Alta", "High")]
    qualidade = {"name": "Qualidade", "components": [
        layout((0.5, 1), (400, 44), (0, -250), pivot=(0.5, 1)), {"type": "Graficos"},
        {"type": "DestaqueQualidade", "Botoes": ["HUD/Pausa/Painel/Principal/Qualidade/" + n for n, _, _ in niveis],
         "Cor": BOTAO, "CorAtiva": ATIVO}],
        "children": [botao(nome, rotulo, layout((0, 0.5), (128, 44), (136 * k, 0), pivot=(0, 0.5)), BOTAO,
                           [("HUD/Pausa/Painel/Principal/Qualidade", "Graficos", op)], tamanho=20)
                     for k, (nome, rotulo, op) in enumerate(niveis)]}
    volume = {"name": "Volume", "components": [
        layout((0.5, 1), (400, 30), (0, -346), pivot=(0.5, 1)), {"type": "Image", "color": [0.95, 0.7, 0.15]},
        {"type": "Slider", "min_value": 0, "max_value": 1, "value": 1},
        {"type": "Volume", "Controle": "HUD/Pausa/Painel/Principal/Volume"}]}
    return painel("Principal", layout((0.5, 0.5), (480, 560)), FUNDO, [
        texto("Titulo", "Jogo pausado", 34, layout((0.5, 1), (440, 50), (0, -16), pivot=(0.5, 1))),
        _operacao("Continuar", "Continuar", -78, "Continuar", ATIVO),
        _operacao("Controles", "Controles", -138, "MostrarControles"),
        texto("QualidadeTitulo", "Qualidade", 19, layout((0.5, 1), (400, 26), (0, -218), pivot=(0.5, 1)), cor=TITULO),
        qualidade,
        texto("VolumeTitulo", "Volume", 19, layout((0.5, 1), (400, 26), (0, -312), pivot=(0.5, 1)), cor=TITULO),
        volume,
        _operacao("MenuPrincipal", "Menu principal", -408, "MenuPrincipal"),
        _operacao("Sair", "Sair do jogo", -468, "Sair", VERMELHO, ("HUD/Pausa", "SairDoJogo")),
        texto("Teclas", "Esc: continuar    F1: controles", 16, layout((0.5, 0), (440, 24), (0, 10), pivot=(0.5, 0)),
              cor=[0.6, 0.64, 0.7]),
    ])


def _controles(fechar, rotulo_fechar, tecla=None):
    """The page of the keys and the gamepad's buttons; `fechar` is what its button calls
    and `tecla` a key that presses it too."""
    def coluna(nome, titulo, linhas, x):
        return {"name": nome, "components": [layout((0.5, 1), (360, 380), (x, -80), pivot=(0.5, 1))], "children": [
            texto("Titulo", titulo, 22, layout((0.5, 1), (360, 30), (0, 0), pivot=(0.5, 1), alinhamento="MiddleLeft")),
            texto("Lista", linhas, 20, layout((0.5, 1), (360, 340), (0, -38), pivot=(0.5, 1), alinhamento="UpperLeft"),
                  cor=TITULO)]}
    return painel("Controles", layout((0.5, 0.5), (800, 500)), FUNDO, [
        texto("Titulo", "Controles", 34, layout((0.5, 1), (760, 50), (0, -16), pivot=(0.5, 1))),
        coluna("Teclado", "Teclado", TECLADO, -195),
        coluna("Controle", "Controle (gamepad)", CONTROLE, 195),
        botao("Voltar", rotulo_fechar, layout((0.5, 0), (300, 50), (0, 24), pivot=(0.5, 0)), BOTAO, [fechar],
              tamanho=22, tecla=tecla),
    ], active=False)


def lista_de_teclas():
    """The template `lista_de_teclas`: the same page for the screens without a pause (the
    menu, the dealer, the paint shop), shown and hidden by F1, with a hint in a corner.
    Escape closes it too: its veil keeps the key off the screen's own Escape button."""
    return {"object": {"name": "ListaDeTeclas", "layer": "UI", "components": [
        {"type": "Canvas", "sort_order": 60}, cheio(),
        {"type": "ListaDeTeclas", "Painel": "ListaDeTeclas/Painel"}], "children": [
        painel("Dica", layout((1, 0), (150, 28), (-10, 10), pivot=(1, 0)), [0.07, 0.09, 0.13, 0.75],
               [texto("Rotulo", "F1: controles", 16, cor=[0.9, 0.92, 0.95])]),
        painel("Painel", cheio(), [0.02, 0.03, 0.05, 0.6],
               [dict(_controles(("ListaDeTeclas", "ListaDeTeclas", "Fechar"), "Fechar (F1)", "escape"), active=True)],
               active=False)]}}


def _confirmacao():
    return painel("Confirmacao", layout((0.5, 0.5), (620, 240)), FUNDO, [
        texto("Pergunta", "Há uma entrega em andamento.\nVoltar ao menu e abandoná-la?", 24,
              layout((0.5, 1), (580, 90), (0, -20), pivot=(0.5, 1))),
        botao("Sim", "Sim, ir ao menu", layout((0.5, 0), (270, 54), (-145, 28), pivot=(0.5, 0)), VERMELHO,
              [("HUD/Pausa", "Pausa", "ConfirmarMenu")], tamanho=22),
        botao("Nao", "Não, continuar aqui", layout((0.5, 0), (270, 54), (145, 28), pivot=(0.5, 0)), BOTAO,
              [("HUD/Pausa", "Pausa", "Voltar")], tamanho=22),
    ], active=False)


def pausa(em_andamento):
    """`em_andamento`: the HUD objects that are on while a job runs."""
    return {"name": "Pausa", "components": [
        cheio(),
        {"type": "Pausa", "Painel": "HUD/Pausa/Painel", "Principal": "HUD/Pausa/Painel/Principal",
         "Controles": "HUD/Pausa/Painel/Controles", "Confirmacao": "HUD/Pausa/Painel/Confirmacao",
         "EmAndamento": em_andamento, "CenaMenu": "menu"},
        {"type": "SairDoJogo"}], "children": [
        painel("Painel", cheio(), [0.02, 0.03, 0.05, 0.6],
               [_principal(), _controles(("HUD/Pausa", "Pausa", "Voltar"), "Voltar (Esc)"), _confirmacao()],
               active=False)]}


def botao_pausa(rect):
    """The HUD's button that opens the pause."""
    return botao("BotaoPausa", "Pausa (Esc)", rect, VERMELHO, [("HUD/Pausa", "Pausa", "Pausar")], tamanho=19)


def aviso_pagamento():
    """"+R$ 1.500" over the road when a payment comes in, for three seconds."""
    return {"name": "AvisoPagamento", "components": [
        cheio(), {"type": "AvisoDePagamento", "Aviso": "HUD/AvisoPagamento/Texto"}], "children": [
        aviso("Texto", layout((0.5, 0.5), (520, 64), (0, 150)), 48, [0.45, 1, 0.5])]}
