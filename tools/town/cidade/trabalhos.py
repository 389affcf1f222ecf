"""The paid jobs in town: the zones where they start, their destinations, the
checkpoints on the mail route, the job's objects and buttons, and the autopilot's
demo route `RotaDemo` through the mail job.

Every zone is a parking bay beside a pavement, off the lane: a zone's trigger
reacts to any car, the traffic's too. A bay is a drive-through strip that leaves
the lane at a slant, runs parallel to it past the zone and slants back.

The delivery man's backpack and parcel and the trailer with its cargo wait under
`Trabalhos/Equipamento`, placed as they sit on a car; every drivable car carries an
`Engate` that takes them onto itself when the player starts with it, so the jobs
look the same with every car.
"""
import math

from .comum import botao, cheio, layout, malha, material, painel, r, texto
from .paisagem import RUA, solido

LADO = RUA + 4.5     # a bay's centre line from the lane's centre line
RAMPA = 14.0         # metres along the street over which a bay leaves or joins the lane
ZONA = 8.0           # the zones' square side

MARCA = material("zona", [1.0, 0.78, 0.1, 0.55], "The yellow marking of a job's zone.")
MARCA_DESTINO = material("destino", [0.2, 0.85, 0.35, 0.55], "The green marking of a job's destination.")
FAROL = material("farol_zona", [1.0, 0.7, 0.0, 0.35], "The column of light over a job's zone.")
FAROL_DESTINO = material("farol_destino", [0.1, 0.9, 0.3, 0.35], "The column of light over a job's destination.")
CORREIOS_AZUL = material("correios_azul", [0.1, 0.25, 0.6], "The mail agency's walls.")
CORREIOS_AMARELO = material("correios_amarelo", [0.98, 0.8, 0.1], "The mail agency's sign.")
CHECKPOINT = material("checkpoint", [0.95, 0.45, 0.1], "Checkpoint arches.")
CARGA = material("carga", [0.72, 0.55, 0.35], "Cardboard boxes and crates.")
CACAMBA = material("cacamba", [0.35, 0.37, 0.4], "The trailer's bed.")
ASFALTO = "materials/cidade_asfalto.json"
FAIXA = "materials/cidade_faixa.json"
BOTAO = [0.85, 0.6, 0.05, 0.95]

# The HUD's instructions of every job's destination: one of them is on while a job runs.
INSTRUCOES = ["PointCorreios", "PointEntregador"] + ["PointCarretinha%d" % k for k in range(1, 5)]
EM_ANDAMENTO = ["HUD/Trabalhos/" + nome for nome in INSTRUCOES]
# What the player's car carries for the jobs, under the job's object until a car starts.
EQUIPAMENTO = ["Trabalhos/Equipamento/" + nome for nome in ("Mochila", "Carga2", "Carretinha")]


class Vaga:
    """A bay beside the lane from junction p to junction q, centred s metres from p."""

    def __init__(self, lane_point, p, q, s):
        (x, z), (dx, dz) = lane_point(p, q, s)
        self.frente = (dx, dz)
        self.direita = (dz, -dx)  # right of a heading (dx, dz)
        self.yaw = math.degrees(math.atan2(dx, dz)) % 360.0
        self.centro = self.ponto(x, z, 0, LADO)
        self.entrada = self.ponto(x, z, -RAMPA - ZONA / 2 - 2, 0)
        self.saida = self.ponto(x, z, RAMPA + ZONA / 2 + 2, 0)
        self.dentro = self.ponto(x, z, -1.0, LADO)   # where a car driving in stands inside the zone
        self.x, self.z = x, z

    def ponto(self, x, z, ao_longo, ao_lado):
        return (x + self.frente[0] * ao_longo + self.direita[0] * ao_lado,
                z + self.frente[1] * ao_longo + self.direita[1] * ao_lado)

    def retangulo(self, ao_longo, de_lado, ate_lado):
        """The ground from -ao_longo to ao_longo along the bay and from de_lado to
        ate_lado off the lane, as (x0, z0, x1, z1): for what else would build there."""
        a = self.ponto(self.x, self.z, -ao_longo, de_lado)
        b = self.ponto(self.x, self.z, ao_longo, ate_lado)
        return (min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1]))

    def faixa(self, nome):
        """The bay's strip of asphalt over the pavement, with its painted edge."""
        cx, cz = self.ponto(self.x, self.z, 0, (RUA + LADO + ZONA / 2) / 2)
        largura = LADO + ZONA / 2 - RUA
        comprimento = 2 * RAMPA + ZONA + 4
        return {"name": nome, "position": [r(cx), 0, r(cz)], "rotation": [0, r(self.yaw), 0], "children": [
            malha("Faixa", "Box", FAIXA, [0, 0.085, 0], [largura + 0.3, 0.004, comprimento + 0.3], sombra=False),
            malha("Asfalto", "Box", ASFALTO, [0, 0.09, 0], [largura, 0.01, comprimento], sombra=False)]}

    def zona(self, nome, botao_mostrado, mat=MARCA, farol=FAROL, filhos=()):
        """The zone's trigger, its marking on the ground and a column of light that
        shows it from blocks away."""
        return {"name": nome, "layer": "Ignore Raycast", "position": [r(self.centro[0]), 0, r(self.centro[1])],
                "rotation": [0, r(self.yaw), 0],
                "components": [{"type": "BoxCollider", "is_trigger": True, "center": [0, 2.0, 0], "size": [ZONA, 4, ZONA]},
                               {"type": "Trigger", "Objeto": botao_mostrado}],
                "children": [malha("Marca", "Box", mat, [0, 0.1, 0], [ZONA, 0.01, ZONA], sombra=False),
                             malha("Farol", "Cylinder", farol, [0, 22, 0], [2.2, 36, 2.2], sombra=False)] + list(filhos)}


def ponto(nome, xz):
    return {"name": nome, "position": [r(xz[0]), 0, r(xz[1])]}


AGENCIA = LADO + ZONA / 2 + 9  # the mail agency's middle off the lane, behind its bay


def agencia(v):
    """The mail agency behind its bay: blue walls and a yellow sign toward the street."""
    cx, cz = v.ponto(v.x, v.z, 0, AGENCIA)
    return {"name": "AgenciaCorreios", "position": [r(cx), 0, r(cz)], "rotation": [0, r(v.yaw), 0], "children": [
        solido(malha("Predio", "Box", CORREIOS_AZUL, [0, 3, 0], [12, 6, 14])),
        malha("Placa", "Box", CORREIOS_AMARELO, [-6.1, 5, 0], [0.2, 1.2, 10])]}


def checkpoint(k, v, ao_longo, ao_lado):
    """An arch across a bay; its trigger counts any car that passes, once."""
    x, z = v.ponto(v.x, v.z, ao_longo, ao_lado)
    arco = [malha("PosteEsquerdo", "Box", CHECKPOINT, [-4, 2, 0], [0.3, 4, 0.3]),
            malha("PosteDireito", "Box", CHECKPOINT, [4, 2, 0], [0.3, 4, 0.3]),
            malha("Faixa", "Box", CHECKPOINT, [0, 4.1, 0], [8.3, 0.4, 0.3])]
    return {"name": "Checkpoint%d" % k, "layer": "Ignore Raycast", "position": [r(x), 0, r(z)], "rotation": [0, r(v.yaw), 0],
            "components": [{"type": "BoxCollider", "is_trigger": True, "center": [0, 2, 0], "size": [8, 4, 1]},
                           {"type": "AudioSource"},
                           {"type": "CONTADOR", "TempoDaImagem": 1, "AudioImagem": "sounds/checkpoint.wav",
                            "_Imagem": "HUD/Checkpoints/Imagem%d" % k}],
            "children": [{"name": "Arco", "children": arco}]}


def equipamento():
    """What the player's car carries for the delivery man and the trailer routes, placed
    as on a car."""
    caixa = lambda nome, pos, esc: dict(malha(nome, "Box", CARGA, pos, esc), active=False)
    return [
        caixa("Mochila", [0, 1.95, -0.6], [0.5, 0.4, 0.3]),
        caixa("Carga2", [0, 2.3, -0.6], [0.4, 0.3, 0.4]),
        {"name": "Carretinha", "active": False, "position": [0, 0, -4.8], "children": [
            malha("Cacamba", "Box", CACAMBA, [0, 0.6, 0], [1.8, 0.6, 2.6]),
            malha("Lanca", "Box", CACAMBA, [0, 0.45, 1.8], [0.15, 0.12, 1.2]),
            malha("RodaEsquerda", "Wheel", CACAMBA, [-1.0, 0.32, 0], [0.22, 0.64, 0.64]),
            malha("RodaDireita", "Wheel", CACAMBA, [1.0, 0.32, 0], [0.22, 0.64, 0.64])]
         + [caixa("Carga%d" % k, [0, 1.3, 0], [1.2, 0.7 + 0.1 * k, 1.6]) for k in range(3, 7)]},
    ]


def trabalhos(lane_point, node, rota_inicio):
    """The jobs' world objects, the HUD's job objects, the bays' rectangles and the
    demo route. `rota_inicio` are the route's first points, from where the cars stand
    to the street."""
    # Bays along one-way lanes: (junction from, junction to, metres along). The mail
    # route runs north from the dealer past its zone and turns east at junction (10, 11).
    correios = Vaga(lane_point, (10, 10), (10, 11), 50)
    destino_correios = Vaga(lane_point, (11, 11), (12, 11), 50)
    entregador = Vaga(lane_point, (10, 10), (9, 10), 50)
    destino_entregador = Vaga(lane_point, (9, 12), (8, 12), 50)
    transportadora = Vaga(lane_point, (9, 9), (9, 8), 50)
    carretinhas = [Vaga(lane_point, (8, 7), (9, 7), 50), Vaga(lane_point, (7, 11), (7, 10), 50),
                   Vaga(lane_point, (12, 7), (12, 8), 50), Vaga(lane_point, (6, 5), (7, 5), 50)]
    pagamentos = {"ValorCorreios": 1500, "ValorEntregador": 800, "ValorCarretinha1": 2500, "ValorCarretinha2": 3000,
                  "ValorCarretinha3": 3500, "ValorCarretinha4": 5000}

    zonas = [correios.zona("Correios", "HUD/Trabalhos/IniciarCorreios"),
             entregador.zona("Entregador", "HUD/Trabalhos/IniciarEntregador"),
             transportadora.zona("Transportadora", "HUD/Trabalhos/Transportadora", filhos=[{"name": "Vaga"}])]
    destinos = [destino_correios.zona("Correios", "HUD/Trabalhos/PointCorreios/Entregar", MARCA_DESTINO, FAROL_DESTINO),
                destino_entregador.zona("Entregador", "HUD/Trabalhos/PointEntregador/Entregar", MARCA_DESTINO, FAROL_DESTINO)]
    destinos += [v.zona("Carretinha%d" % (k + 1), "HUD/Trabalhos/PointCarretinha%d/Entregar" % (k + 1), MARCA_DESTINO,
                        FAROL_DESTINO)
                 for k, v in enumerate(carretinhas)]
    vagas = [correios, destino_correios, entregador, destino_entregador, transportadora] + carretinhas
    faixas = [v.faixa("Vaga%d" % k) for k, v in enumerate(vagas)]

    # The mail car and the delivery bike wait in their bays; crate 1 sits at the yard.
    cx, cz = correios.ponto(correios.x, correios.z, 6, LADO)
    mx, mz = entregador.ponto(entregador.x, entregador.z, 6, LADO)
    yx, yz = transportadora.ponto(transportadora.x, transportadora.z, 7, LADO + 2)
    trabalho = {"name": "Trabalhos", "components": [dict({
        "type": "Trabalho", "Carretinha": "Trabalhos/Equipamento/Carretinha", "Mochila": "Trabalhos/Equipamento/Mochila",
        "CarroCorreios": "Trabalhos/CarroCorreios", "MotoEntrega": "Trabalhos/MotoEntrega",
        "PointCorreios": "HUD/Trabalhos/PointCorreios", "PointEntregador": "HUD/Trabalhos/PointEntregador",
        "Carga1": "Trabalhos/Carga1", "Carga2": "Trabalhos/Equipamento/Carga2",
        "CarroEstacionado": 0, "EstacioneVeiculo": "HUD/EstacioneVeiculo"},
        **{"PointCarretinha%d" % k: "HUD/Trabalhos/PointCarretinha%d" % k for k in range(1, 5)},
        **{"Carga%d" % (k + 2): "Trabalhos/Equipamento/Carretinha/Carga%d" % (k + 2) for k in range(1, 5)},
        **pagamentos)], "children": [
        dict(malha("CarroCorreios", "Box", CORREIOS_AMARELO, [cx, 0.95, cz], [1.9, 1.9, 4.6], rotation=[0, correios.yaw, 0]),
             active=False),
        dict(malha("MotoEntrega", "Box", CORREIOS_AZUL, [mx, 0.6, mz], [0.5, 1.2, 1.8], rotation=[0, entregador.yaw, 0]),
             active=False),
        malha("Carga1", "Box", CARGA, [yx, 0.5, yz], [1, 1, 1]),
        {"name": "Equipamento", "children": equipamento()}]}

    checkpoints = [checkpoint(1, correios, -8, LADO), checkpoint(2, destino_correios, -8, LADO),
                   checkpoint(3, destino_entregador, -8, LADO)]

    rota = {"name": "RotaDemo", "children": [
        {"name": "Ida", "children": [ponto("P%d" % k, p) for k, p in enumerate(
            rota_inicio + [correios.entrada, correios.dentro])]},
        {"name": "Entrega", "children": [ponto("P%d" % k, p) for k, p in enumerate(
            [correios.saida, node(10, 11), destino_correios.entrada, destino_correios.dentro])]}]}

    mundo = [{"name": "Zonas", "children": zonas}, {"name": "Destinos", "children": destinos},
             {"name": "Vagas", "children": faixas + [agencia(correios)]}, trabalho,
             {"name": "Checkpoints", "children": checkpoints}, rota]
    reservas = [v.retangulo(RAMPA + ZONA, RUA, LADO + ZONA) for v in vagas] + [
        correios.retangulo(9, AGENCIA - 8, AGENCIA + 8)]
    return mundo, hud_trabalhos(pagamentos), reservas


def hud_trabalhos(pagamentos):
    """The HUD's job buttons (over the speedometer) and instructions (under the money)."""
    def iniciar(nome, rotulo, operacao):
        return botao(nome, rotulo, layout((0.5, 0), (340, 56), (0, 110)), BOTAO, [("Trabalhos", "Trabalho", operacao)],
                     tamanho=21, active=False)

    def instrucao(nome, frase, rotulo, operacao):
        return {"name": nome, "active": False, "components": [cheio()], "children": [
            painel("Fundo", layout((0, 1), (460, 60), (20, -92), pivot=(0, 1)), [0.08, 0.1, 0.14, 0.78]),
            texto("Destino", frase, 19, layout((0, 1), (440, 60), (32, -92), pivot=(0, 1), alinhamento="MiddleLeft")),
            botao("Entregar", rotulo, layout((0.5, 0), (400, 56), (0, 110)), [0.15, 0.6, 0.25, 0.95],
                  [("Trabalhos", "Trabalho", operacao)], tamanho=21, active=False)]}

    def reais(v):
        return "R$ %s" % format(v, ",").replace(",", ".")

    # The four routes two by two over the speedometer, clear of the pedals at the sides
    # and low enough to leave the street ahead in view.
    rotas = [botao("Rota%d" % k, "Carretinha: rota %d" % k,
                   layout((0.5, 0), (240, 50), (-125 + 250 * ((k - 1) % 2), 168 - 58 * ((k - 1) // 2))),
                   BOTAO, [("Trabalhos", "Trabalho", "EntregaCarretinha%dV" % k)], tamanho=20) for k in range(1, 5)]
    lugares = ["na rua a sudoeste", "a noroeste", "a sudeste", "longe, ao sul"]
    aceitar = ["HUD/Trabalhos/IniciarCorreios", "HUD/Trabalhos/IniciarEntregador"] + [
        "HUD/Trabalhos/Transportadora/Rota%d" % k for k in range(1, 5)]
    grupo = {"name": "Trabalhos", "components": [cheio(), {
        "type": "DicaDoTrabalho", "Trabalhos": "Trabalhos", "Dica": "HUD/Contagem/Pronto/Dica",
        "DicaEmAndamento": "Entrega em andamento: siga até a vaga verde", "Aceitar": aceitar,
        "AceitarEmAndamento": "Entrega em andamento"}], "children": [
        iniciar("IniciarCorreios", "Aceitar entrega dos Correios", "EntregaCarroCorreiosV"),
        iniciar("IniciarEntregador", "Aceitar entrega de moto", "EntregaEntregadorV"),
        {"name": "Transportadora", "active": False, "components": [cheio()], "children": rotas},
        instrucao("PointCorreios", "Leve a encomenda à vaga verde: siga para o norte e vire à direita",
                  "Entregar encomenda (%s)" % reais(pagamentos["ValorCorreios"]), "EntregarCarroCorreiosV"),
        instrucao("PointEntregador", "Leve o pedido de moto até o cliente: vaga verde a noroeste",
                  "Entregar pedido (%s)" % reais(pagamentos["ValorEntregador"]), "EntregarEntregadorV"),
    ] + [instrucao("PointCarretinha%d" % k, "Leve a carretinha até a vaga verde %s" % lugares[k - 1],
                   "Entregar carga (%s)" % reais(pagamentos["ValorCarretinha%d" % k]), "EntregarCarretinha%dV" % k)
         for k in range(1, 5)]}
    return [
        grupo,
        botao("Estacionar", "Estacionar", layout((0.5, 0), (240, 50), (0, 226)), [0.15, 0.6, 0.25, 0.95],
              [("Trabalhos", "Trabalho", "VeiculoEstacionado")], tamanho=21, active=False),
        texto("EstacioneVeiculo", "Estacione o veículo antes de engatar a carretinha", 22,
              layout((0.5, 0.5), (700, 40), (0, 120)), cor=[1, 0.85, 0.4], active=False),
        # The checkpoints' bars and the hint below stay between the money at the top left
        # (to x 320) and the pause button by the minimap (from x 894), in a 1280-wide canvas.
        {"name": "Checkpoints", "components": [cheio()], "children": [
            painel("Imagem%d" % k, layout((0.5, 1), (150, 14), (-165 + 165 * (k - 1), -24), pivot=(0.5, 1)),
                   [1, 0.65, 0.1, 0.95]) for k in range(1, 4)]},
        {"name": "Contagem", "components": [cheio(), {
            "type": "Contagem", "NumeroContador": 1000, "Botao": "HUD/Contagem/Pronto",
            "TextoContador": "HUD/Contagem/Numero"}], "children": [
            # "Prepare-se..." while the count runs; then the hint, on a panel that covers
            # the count's last word: opaque, or the "1,0" it holds would show through.
            texto("Numero", "Prepare-se...", 24, layout((0.5, 1), (300, 34), (0, -44), pivot=(0.5, 1))),
            painel("Pronto", layout((0.5, 1), (480, 36), (0, -44), pivot=(0.5, 1)), [0.08, 0.1, 0.14, 1], [
                texto("Dica", "Dirija até uma vaga amarela para trabalhar", 20, cheio(), cor=[1, 0.9, 0.5])],
                   active=False)]},
    ]
