"""The driving HUD, `HUD`: switched on by the garage's start button after the chosen
car. Laid out from the window's corners and edges, so that it fits any window from
800 x 600 up, and keeps the middle of the picture, where the street and the jobs'
bays are, free:

    top left      money, the job's instructions under it
    top middle    checkpoints, the count and the hint
    top right     the minimap; the pause (Escape, where the quality, the volume and the
                  menu are) and Carro beside it
    middle        the guide's arrow and distance, over the car
    left          the Carro panel, shut until Carro opens it: doors, hood and trunk,
                  air suspension, muffler, skin address
    bottom left   steering buttons, Endireitar (R) above them
                  bottom right   pedals and handbrake
    bottom middle speedometer, job buttons above it
"""
from . import paisagem, pausa, trabalhos as jobs
from .comum import aviso, botao, cheio, layout, painel, texto

ESCURO = [0.08, 0.1, 0.14, 0.78]
BOTAO = [0.16, 0.19, 0.26, 0.9]
PEDAL = [0.2, 0.22, 0.28, 0.85]
MAPA = 210  # the minimap's side

# The buttons of the player's car's doors, hood and trunk: the door's component, the
# button's name (the one the car would look up among the active objects) and its label.
PANELS = [("CAPO", "CAPO1", "Capô"), ("PORTADIREITA", "PORTADIREITO", "Porta diant. dir."),
          ("PORTAESQUERDA", "PORTAESQUERDO", "Porta diant. esq."),
          ("PORTAATRASDIREITA", "PORTAATRASDIREITO1", "Porta tras. dir."),
          ("PORTAATRASESQUERDA", "PORTAATRASESQUERDO", "Porta tras. esq."), ("PortaMalaUno", "PortaMala", "Porta-malas")]
# Where the accessories' widgets are: the panel is shut when the car starts, so the car
# is given its buttons by path instead of finding them.
PORTAS = "HUD/PainelCarro/Portas/"
AJUSTES = "HUD/PainelCarro/Ajustes/"


def portas():
    filhos = [texto("Titulo", "Portas", 20, layout((0, 1), (180, 28), (0, 0), pivot=(0, 1), alinhamento="MiddleLeft"),
                    cor=[0.85, 0.88, 0.92])]
    filhos += [botao(nome, rotulo, layout((0, 1), (180, 44), (0, -34 - 52 * k), pivot=(0, 1)), BOTAO, tamanho=19)
               for k, (_, nome, rotulo) in enumerate(PANELS)]
    return {"name": "Portas", "components": [layout((0, 1), (180, 350), (16, -12), pivot=(0, 1))], "children": filhos}


def ajustes(carros):
    """Suspension, muffler and the skin: one skin button per car, shown with its car."""
    pintar = [botao("Aplicar%02d" % k, "Aplicar pintura", layout((0.5, 1), (260, 44), (0, -256), pivot=(0.5, 1)),
                    [0.12, 0.55, 0.25, 0.95], [("Carros/Carro%02d/Carroceria" % k, "URL_texture", "skin")], tamanho=20,
                    active=False) for k in range(carros)]
    return {"name": "Ajustes", "components": [layout((1, 1), (300, 320), (-8, -12), pivot=(1, 1))], "children": [
        texto("SuspensaoTitulo", "Suspensão a ar", 20, layout((0.5, 1), (260, 28), (0, -12), pivot=(0.5, 1))),
        {"name": "SuspAr", "components": [layout((0.5, 1), (260, 30), (0, -46), pivot=(0.5, 1)),
                                          {"type": "Image", "color": [0.95, 0.7, 0.15]},
                                          {"type": "Slider", "min_value": -0.1, "max_value": 0.3, "value": 0}]},
        botao("Abafador", "Abafador", layout((0.5, 1), (260, 44), (0, -92), pivot=(0.5, 1)), BOTAO, tamanho=20),
        texto("PinturaTitulo", "Pintura: endereço de um PNG ou JPEG", 17,
              layout((0.5, 1), (280, 26), (0, -150), pivot=(0.5, 1)), cor=[0.85, 0.88, 0.92]),
        {"name": "URL_texture", "components": [layout((0.5, 1), (270, 44), (0, -182), pivot=(0.5, 1)),
                                               {"type": "Image", "color": [1, 1, 1]},
                                               {"type": "InputField", "text": "", "character_limit": 2048},
                                               {"type": "Text", "text": "", "font_size": 18, "color": [0.1, 0.1, 0.12]}]},
    ] + pintar}


def carro(carros):
    """The car's accessories on one panel, shut while driving so that the world shows;
    the button Carro opens and shuts it."""
    return [botao("BotaoCarro", "Carro", layout((1, 1), (140, 48), (-MAPA - 36, -74), pivot=(1, 1)), BOTAO,
                  [("HUD/BotaoCarro", "Alternar", "Alternar")], tamanho=20,
                  extras=[{"type": "Alternar", "Objeto": "HUD/PainelCarro"}]),
            painel("PainelCarro", layout((0, 0.5), (520, 380), (20, 10), pivot=(0, 0.5)), ESCURO,
                   [portas(), ajustes(carros)], active=False)]


def minimapa():
    """The streets round the car, heading up, from the traffic's waypoints; the car, the
    route to the target and the targets on them; N where north is."""
    return {"name": "Minimapa", "components": [
        layout((1, 1), (MAPA, MAPA), (-20, -20), pivot=(1, 1)), {"type": "Image", "color": [0.1, 0.12, 0.16, 0.8]},
        {"type": "Drawing"}, {"type": "Minimapa", "Guia": "HUD/Guia", "Norte": "HUD/Minimapa/Norte", "Alcance": 260}],
            "children": [
        texto("Norte", "N", 20, layout((0.5, 0.5), (24, 24)), cor=[1, 0.35, 0.3])]}


def guia():
    """An arrow over the car toward the target, along the route, and the metres to go."""
    return {"name": "Guia", "components": [
        layout((0.5, 0.5), (70, 70), (0, 62)), {"type": "Drawing"},
        {"type": "Guia", "Vias": "Vias", "Zonas": "Zonas", "Destinos": "Destinos", "Distancia": "HUD/Guia/Distancia"}],
            "children": [texto("Distancia", "", 22, layout((0.5, 0), (160, 30), (0, -4), pivot=(0.5, 1)))]}


def direcao():
    """Pedals and steering, held while a pointer is down on them."""
    def pedal(nome, rotulo, rect, cor=PEDAL, tamanho=26):
        return botao(nome, rotulo, rect, cor, tamanho=tamanho, extras=[{"type": "HoldButton"}])
    return {"name": "Direcao", "components": [cheio(), {
        "type": "VehicleInput", "throttle_button": "HUD/Direcao/Acelerador", "brake_button": "HUD/Direcao/Freio",
        "left_button": "HUD/Direcao/Esquerda", "right_button": "HUD/Direcao/Direita",
        "handbrake_button": "HUD/Direcao/FreioDeMao"}], "children": [
        pedal("Esquerda", "«", layout((0, 0), (120, 110), (20, 20), pivot=(0, 0)), tamanho=48),
        pedal("Direita", "»", layout((0, 0), (120, 110), (150, 20), pivot=(0, 0)), tamanho=48),
        pedal("Acelerador", "Acelerar", layout((1, 0), (140, 150), (-20, 20), pivot=(1, 0)), [0.1, 0.5, 0.2, 0.88]),
        pedal("Freio", "Freio", layout((1, 0), (130, 110), (-170, 20), pivot=(1, 0)), [0.6, 0.15, 0.12, 0.88]),
        pedal("FreioDeMao", "Freio de mão", layout((1, 0), (130, 46), (-170, 140), pivot=(1, 0)), PEDAL, 17),
        # Back on the road, upright and standing, after a crash: also the key R.
        botao("Endireitar", "Endireitar (R)", layout((0, 0), (250, 46), (20, 140), pivot=(0, 0)), PEDAL,
              [("HUD/Direcao/Endireitar", "VoltarPista", "Voltar")], tamanho=18, tecla="r",
              extras=[{"type": "VoltarPista", "Vias": "Vias"}])]}


def hud(carros, trabalhos, otimizados):
    """`trabalhos` are the HUD's job objects; `otimizados` the props that switch off
    far from the player."""
    return {"name": "HUD", "layer": "UI", "active": False, "components": [
        {"type": "Otimizacao", "DistanciaMaxima": paisagem.ALCANCE_ENFEITES, "_OBJETOS": otimizados}], "children": [
        painel("FundoDinheiro", layout((0, 1), (300, 64), (20, -18), pivot=(0, 1)), ESCURO),
        {"name": "Dinheiro", "components": [
            layout((0, 1), (270, 64), (38, -18), pivot=(0, 1), alinhamento="MiddleLeft"),
            {"type": "Text", "text": "R$ 0", "font_size": 36, "color": [0.55, 1, 0.6]},
            {"type": "Dinheiro", "MoneyUI": "HUD/Dinheiro"}]},
        pausa.botao_pausa(layout((1, 1), (140, 48), (-MAPA - 36, -20), pivot=(1, 1))),
        guia(),  # before the minimap, which draws the route the guide works out that frame
        minimapa(),
    ] + carro(carros) + [
        direcao(),
        painel("FundoVelocimetro", layout((0.5, 0), (220, 70), (0, 16), pivot=(0.5, 0)), ESCURO),
        texto("Velocimetro", "0 km/h", 38, layout((0.5, 0), (220, 70), (0, 16), pivot=(0.5, 0))),
    ] + trabalhos + [pausa.aviso_pagamento(), aviso_pintura(), pausa.pausa(jobs.EM_ANDAMENTO)]}


def aviso_pintura():
    """What a failed skin download tells the player, over the car's roof and clear of the
    buttons, for four seconds (the log says why)."""
    return aviso("AvisoPintura", layout((0.5, 0), (600, 40), (0, 196), pivot=(0.5, 0)), 20, [1, 0.72, 0.55], segundos=4)
