"""The car dealer on its lot at the middle of the town: a showroom where the sixteen
cars are shown one at a time on a turntable, the garage's own camera and canvas, and
the sixteen drivable cars parked at the lot's exit, switched off until the player
starts with one of them.

Templates have no per-placement overrides, so each drivable car is the player car
template written out in full, with its own paint on its body panels.
"""
import copy
import json
import os
import random

from .comum import aviso, botao, cheio, layout, malha, material, painel, r, texto
from .paisagem import CORES_PREDIOS, arvore, parede, solido

# Name, paint and price of every car; car 0 is always owned, car 1 is within the bonus.
CARROS = [
    ("Popular Pioneiro", [0.9, 0.55, 0.15], 0), ("Hatch Brisa", [0.15, 0.45, 0.85], 15000),
    ("Sedã Aurora", [0.75, 0.1, 0.12], 22000), ("Picape Tropeiro", [0.3, 0.45, 0.25], 30000),
    ("Perua Jangada", [0.9, 0.75, 0.2], 38000), ("Jipe Cerrado", [0.55, 0.4, 0.25], 45000),
    ("Cupê Estrela", [0.1, 0.1, 0.12], 60000), ("Van Caravela", [0.95, 0.95, 0.95], 75000),
    ("Utilitário Serrano", [0.35, 0.35, 0.4], 90000), ("Conversível Praia", [0.1, 0.7, 0.75], 120000),
    ("Sedã Executivo", [0.2, 0.2, 0.35], 150000), ("Hatch Cometa", [0.85, 0.3, 0.55], 200000),
    ("Picape Gigante", [0.55, 0.1, 0.15], 280000), ("Esportivo Relâmpago", [0.95, 0.85, 0.05], 400000),
    ("Esportivo Trovão", [0.45, 0.2, 0.65], 600000), ("Supercarro Furacão", [0.85, 0.25, 0.05], 900000),
]
PINTURAS = [material("pintura%02d" % k, cor + [1], "The paint of the %s." % nome) for k, (nome, cor, _) in enumerate(CARROS)]

PISO = material("piso_loja", [0.72, 0.7, 0.66], "The showroom's polished floor.")
ESTRUTURA = material("estrutura", [0.25, 0.27, 0.3], "The dealer's awning.")
LETREIRO = material("letreiro", [0.1, 0.35, 0.75], "The dealer's sign.")
GIRATORIA = material("giratoria", [0.55, 0.57, 0.6], "The turntable.")
FAIXA = "materials/cidade_faixa.json"
ASFALTO = "materials/cidade_asfalto.json"

SAIDA = (43.5, 0.0, -8.0)  # where the drivable cars stand: at the lot's east side, facing up the street beside it
SAIDA_YAW = 0.0
LOJA = (-14.0, 0.0, 0.0)   # the showroom's floor centre; the turntable stands on it
PATIO = (-45.0, -45.0, 45.0, 45.0)  # the whole block: nothing else builds on it

TINTA_MODELO = "materials/carroceria.json"  # the paint the template's panels name


def ler_modelo(conteudo, nome):
    with open(os.path.join(conteudo, "templates", nome + ".json"), encoding="utf-8") as f:
        return json.load(f)["object"]


def trocar(valor, f):
    """The JSON value with f applied to every text in it."""
    if isinstance(valor, dict):
        return {k: trocar(v, f) for k, v in valor.items()}
    if isinstance(valor, list):
        return [trocar(v, f) for v in valor]
    return f(valor) if isinstance(valor, str) else valor


def pintado(o, tinta):
    """The object tree with the template's paint replaced by this one."""
    return trocar(o, lambda s: tinta if s == TINTA_MODELO else s)


def so_visual(o):
    """A copy of an object tree with only what draws as it stands: for the showroom (lamps
    that the car switches on stay out, as they start switched off)."""
    mantidos = [c for c in o.get("components", []) if c["type"] in ("MeshFilter", "MeshRenderer")]
    v = {k: copy.deepcopy(o[k]) for k in ("name", "position", "rotation", "scale") if k in o}
    if mantidos:
        v["components"] = mantidos
    filhos = [v for v in (so_visual(c) for c in o.get("children", []) if "template" not in c and c.get("active", True))
              if "components" in v or "children" in v]
    if filhos:
        v["children"] = filhos
    return v


def carro_dirigivel(modelo, k, equipar):
    nome = "Carro%02d" % k
    caminho = "Carros/" + nome
    raiz = modelo["name"] + "/"
    # The template's paths start at its root; in the scene they start at the car's own path.
    carro = trocar(pintado(modelo, PINTURAS[k]), lambda s: caminho + "/" + s[len(raiz):] if s.startswith(raiz) else s)
    carro.update({"name": nome, "tag": "Player", "active": False, "position": list(SAIDA),
                  "rotation": [0, SAIDA_YAW, 0]})
    carro.setdefault("children", [])
    equipar(carro, caminho, k)
    return carro


def vitrine(modelo):
    """The sixteen display cars on the turntable, only car 0 shown at load."""
    carros = []
    for k in range(len(CARROS)):
        v = pintado(so_visual(modelo), PINTURAS[k])
        v.update({"name": "Vitrine%02d" % k, "position": [0, 0.25, 0], "rotation": [0, 0, 0]})
        if k:
            v["active"] = False
        carros.append(v)
    return {"name": "Vitrine", "position": [LOJA[0], 0, LOJA[2]], "rotation": [0, 200, 0],
            "components": [{"type": "RotacaoCarro", "velocidade": 3}], "children": carros}


def loja():
    """The showroom: an open-air stage with the turntable under the sun, the dealer's
    shop behind it, and the lot around them."""
    x, z = LOJA[0], LOJA[2]
    partes = [
        malha("Patio", "Box", ASFALTO, [0, 0.09, 0], [88, 0.02, 88], sombra=False),
        malha("Palco", "Box", PISO, [x, 0.12, z], [22, 0.2, 22], sombra=False),
        malha("Giratoria", "Cylinder", GIRATORIA, [x, 0.24, z], [7.5, 0.12, 7.5], sombra=False),
        # The dealer's two-storey shop behind the stage, its sign along the top.
        solido(malha("Loja", "Box", parede(CORES_PREDIOS.index([0.8, 0.8, 0.82]), 2), [-39.5, 3.2, 0], [9, 6.4, 36])),
        malha("Letreiro", "Box", LETREIRO, [-34.9, 5.6, 0], [0.3, 1.2, 30], sombra=False),
        malha("Marquise", "Box", ESTRUTURA, [-33.8, 3.3, 0], [2.4, 0.2, 36]),
    ]
    # Painted bays along the lot's north and south sides.
    for lado, zz in (("Norte", 36.0), ("Sul", -36.0)):
        for b in range(9):
            partes.append(malha("Vaga%s%d" % (lado, b), "Box", FAIXA, [-30 + 7 * b, 0.105, zz], [0.15, 0.01, 10], sombra=False))
    # Trees along the lot's west side and behind the bays, clear of the exit.
    rng = random.Random(7)
    lugares = [(-41, tz) for tz in (-28, 28)] + [(tx, tz) for tx in (-30, -10, 10, 30) for tz in (-43, 43)]
    for k, (tx, tz) in enumerate(lugares):
        partes += arvore("Arvore%d" % k, tx, tz, rng)
    return {"name": "Concessionaria", "children": partes}


def estacionados(modelo):
    """A few cars for sale parked in the lot's bays, so the lot looks alive; solid, and
    on "Ignore Raycast" like every other prop."""
    carros = []
    for n, (k, x, z, yaw) in enumerate(((3, -26.5, 36, 0), (9, -5.5, 36, 180), (12, 8.5, -36, 0), (5, 22.5, -36, 180))):
        v = pintado(so_visual(modelo), PINTURAS[k])
        v.update({"name": "Estacionado%d" % n, "position": [x, 0.1, z], "rotation": [0, yaw, 0], "layer": "Ignore Raycast"})
        v["components"] = [{"type": "BoxCollider", "center": [0, 0.75, 0], "size": [1.8, 1.4, 4.2]}]
        carros.append(v)
    return {"name": "Estacionados", "children": carros}


def canvas():
    """The garage's interface; the root `Garagem` that the start button switches off."""
    cor_botao, cor_comprar, cor_comecar = [0.16, 0.18, 0.24, 0.92], [0.12, 0.6, 0.25], [0.15, 0.4, 0.85]
    sel = ("Garagem", "SeleçaoCarros")
    # The garage shows a car's "not enough money" line; it hides itself after a while.
    avisos = [texto("Aviso%02d" % k, "Dinheiro insuficiente para o %s" % nome, 24,
                    layout((0.5, 0), (580, 30), (0, 62)), cor=[1, 0.55, 0.5], active=False)
              for k, (nome, _, _) in enumerate(CARROS)]
    for a in avisos:
        a["components"].append({"type": "OcultarDepois", "Segundos": 4})
    compra = aviso("Texto", layout((0.5, 0), (600, 44), (0, 272)), 28, [0.5, 1, 0.55], segundos=4)
    filhos = [
        painel("Topo", layout((0.5, 1), (1280, 96), (0, 0), pivot=(0.5, 1)), [0.05, 0.07, 0.1, 0.75]),
        texto("Titulo", "Avenida Automóveis", 40, layout((0.5, 1), (600, 60), (0, -10), pivot=(0.5, 1))),
        texto("Dica", "Escolha um carro, compre-o e clique em Começar", 19, layout((0.5, 1), (600, 26), (0, -64), pivot=(0.5, 1)),
              cor=[0.8, 0.85, 0.9]),
        texto("Saldo", "R$ 0", 34, layout((0, 1), (360, 56), (28, -20), pivot=(0, 1), alinhamento="MiddleLeft"),
              extra_componente={"type": "Dinheiro", "MoneyUI": "Garagem/Saldo"}),
        botao("Bonus", "Bônus +R$ 35.000", layout((1, 1), (260, 56), (-24, -20), pivot=(1, 1)), [0.6, 0.45, 0.05, 0.95],
              [("Garagem/Saldo", "Dinheiro", "DINHEIROPOW")]),
        botao("Anterior", "« Anterior", layout((0, 0.5), (190, 72), (28, 0), pivot=(0, 0.5)), cor_botao,
              [sel + ("Anterior",)], tamanho=28),
        botao("Proximo", "Próximo »", layout((1, 0.5), (190, 72), (-28, 0), pivot=(1, 0.5)), cor_botao,
              [sel + ("Proximo",)], tamanho=28),
        painel("Base", layout((0.5, 0), (600, 210), (0, 34), pivot=(0.5, 0)), [0.05, 0.07, 0.1, 0.72]),
        texto("PrecoRotulo", "Preço (R$)", 20, layout((0.5, 0), (300, 28), (0, 220)), cor=[0.8, 0.85, 0.9]),
        texto("Preco", "0", 38, layout((0.5, 0), (400, 46), (0, 186))),
        # The garage lights one of the two buttons; the other shows greyed on its slot.
        painel("VagaComprar", layout((0.5, 0), (250, 64), (-135, 124)), [0.3, 0.32, 0.36, 0.9]),
        painel("VagaComecar", layout((0.5, 0), (250, 64), (135, 124)), [0.3, 0.32, 0.36, 0.9]),
        botao("Comprar", "Comprar", layout((0.5, 0), (250, 64), (-135, 124)), cor_comprar, [sel + ("Comprar1",)], tamanho=28),
        botao("Começar", "Começar", layout((0.5, 0), (250, 64), (135, 124)), cor_comecar, tamanho=28),
        {"name": "SemDinheiro", "components": [cheio()], "children": avisos},
        {"name": "AvisoCompra", "components": [
            cheio(), {"type": "AvisoDeCompra", "Aviso": "Garagem/AvisoCompra/Texto", "Nomes": [n for n, _, _ in CARROS]}],
         "children": [compra]},
        botao("Voltar", "Menu (Esc)", layout((0, 0), (190, 52), (28, 28), pivot=(0, 0)), [0.5, 0.15, 0.15, 0.9],
              [("Garagem/Voltar", "Menu", "ChangeScene", "menu")], tamanho=22, extras=[{"type": "Menu"}], tecla="escape"),
    ]
    for f in filhos:
        extra = f.pop("extra_componente", None)
        if extra:
            f["components"].append(extra)
    camera = {"name": "CameraLoja", "position": [r(LOJA[0] + 8.5), 2.5, r(LOJA[2] - 3.4)], "rotation": [12, -70, 0],
              "components": [{"type": "Camera", "field_of_view": 50, "far_clip": 800, "background": [0.33, 0.55, 0.85],
                              "depth": 10}]}
    garagem = {
        "type": "SeleçaoCarros", "BotaoProximo": "Garagem/Proximo", "BotaoAnterior": "Garagem/Anterior",
        "Veiculos": ["Vitrine/Vitrine%02d" % k for k in range(len(CARROS))],
        "ValorVeiculos": [p for _, _, p in CARROS],
        "DinheiroInsuficiente": ["Garagem/SemDinheiro/Aviso%02d" % k for k in range(len(CARROS))],
        "BotaoComprar": "Garagem/Comprar", "BotaoComeçar": "Garagem/Começar", "ValorVeiculosUI": "Garagem/Preco",
        "QuantidadeVeiculos": len(CARROS) - 1, "Loadings": ["Garagem"],
        "VeiculosCena": ["Carros/Carro%02d" % k for k in range(len(CARROS))], "PRONTO": ["HUD"]}
    # A car started in the menu's garages arrives driving: ChegadaDaGaragem starts it here.
    return {"name": "Garagem", "layer": "UI",
            "components": [{"type": "Canvas"}, garagem, {"type": "ChegadaDaGaragem"}],
            "children": [camera] + filhos + [{"template": "lista_de_teclas"}]}  # F1, over the dealer


def garagem(conteudo, equipar):
    """The dealer's objects. `equipar(car, path, k)` adds to drivable car k what it
    carries besides the template's (its camera, accessories, jobs' equipment)."""
    modelo = ler_modelo(conteudo, "carro_jogador")
    carros = {"name": "Carros", "children": [carro_dirigivel(modelo, k, equipar) for k in range(len(CARROS))]}
    return [loja(), vitrine(modelo), estacionados(modelo), carros, canvas()]
