"""What the town looks like: grass, asphalt streets with their edge and stop lines,
pavements, buildings of varied heights and colours, parks, trees and lamp posts.

Nothing here stands where the traffic drives or looks. Streets and pavements are
drawn only (the ground's collider carries every car), and the pavements' corners
are cut back where turning cars cut across; the solid things (buildings, trunks,
posts) start 5 m from a lane's centre line, beyond the 1.9 m that the cars' side
rays reach, and sit on "Ignore Raycast" all the same, so that a car turning
past a corner never brakes for one. Buildings keep 8 m from both streets at a
corner, outside the line a turning car cuts from one lane to the next.
"""
import math
import random

from .comum import fachada, malha, material, r

RUA = 3.0             # half the width of a street: one lane of 6 m
CALCADA_TOPO = 0.08   # the pavement's top above the road
RECUO = 8.0           # buildings keep this far from a street's centre line
POSTE = RUA + 2.0     # lamp posts and trees stand this far from the centre line
ESQUINA = 5.0         # the pavement's corners are cut back this far: a turning car cuts across them

ASFALTO = material("asfalto", [0.19, 0.19, 0.21], "Streets.")
FAIXA = material("faixa", [0.92, 0.92, 0.88], "Painted white lines on the streets.")
CALCADA = material("calcada", [0.66, 0.64, 0.6], "Pavements and kerbs.")
GRAMA = material("grama", [0.33, 0.52, 0.27], "Grass: the ground between and around the blocks.")
MURETA = material("mureta", [0.58, 0.57, 0.55], "The concrete wall round the town's ground.")
GRAMA_PARQUE = material("grama_parque", [0.38, 0.6, 0.3], "The lawns of the parks.")
TRONCO = material("tronco", [0.4, 0.28, 0.18], "Tree trunks.")
COPAS = [material("copa%d" % k, c, "Tree crowns.") for k, c in
         enumerate([[0.2, 0.45, 0.18], [0.27, 0.52, 0.2], [0.18, 0.38, 0.2]])]
POSTE_MAT = material("poste", [0.28, 0.3, 0.32], "Lamp posts.")
LUMINARIA = material("luminaria", [1.0, 0.95, 0.75], "The lamps of the lamp posts.")
CORES_PREDIOS = [[0.9, 0.84, 0.7], [0.86, 0.58, 0.45], [0.68, 0.78, 0.88], [0.95, 0.88, 0.6], [0.8, 0.8, 0.82],
                 [0.93, 0.7, 0.64]]
ANDARES = [2, 3, 4, 6, 8, 12, 16]  # the heights a building can have, in floors of PE_DIREITO
PE_DIREITO = 3.2


def parede(cor, andares):
    return material("predio%d_%d" % (cor, andares), CORES_PREDIOS[cor], "Building walls, %d floors of windows." % andares,
                    fachada(andares))


def solido(o):
    """A drawn object that the player's car bumps into and the traffic's rays ignore."""
    o["layer"] = "Ignore Raycast"
    o["components"].insert(0, {"type": "BoxCollider"})
    return o


def arvore(nome, x, z, rng):
    h = rng.uniform(3.0, 4.5)
    copa = rng.uniform(3.0, 4.2)
    return [solido(malha(nome + "Tronco", "Cylinder", TRONCO, [x, h / 2, z], [0.35, h, 0.35])),
            malha(nome + "Copa", "Sphere", rng.choice(COPAS), [x, h + copa * 0.3, z], [copa, copa * 0.9, copa])]


def poste(nome, x, z, dx, dz):
    """A lamp post whose lamp hangs over the street, toward (dx, dz)."""
    return [solido(malha(nome + "Haste", "Cylinder", POSTE_MAT, [x, 3.5, z], [0.16, 7, 0.16])),
            malha(nome + "Lampada", "Box", LUMINARIA, [x + dx * 0.9, 6.9, z + dz * 0.9],
                  [0.3 + 1.5 * abs(dx), 0.14, 0.3 + 1.5 * abs(dz)], sombra=False)]


def predio(nome, x0, z0, x1, z1, andares, rng):
    """A block of flats or offices: walls with a floor of windows every PE_DIREITO."""
    w, d = x1 - x0, z1 - z0
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    altura = andares * PE_DIREITO
    paredes = parede(rng.randrange(len(CORES_PREDIOS)), andares)
    return [solido(malha(nome, "Box", paredes, [cx, altura / 2, cz], [w, altura, d]))]


def sobrepoe(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def quadra(i, j, x0, z0, block, reservas, centro):
    """What stands on one block: a park or a few buildings, and its props (trees, lamp
    posts), which switch off far from the player."""
    rng = random.Random(i * 1000 + j)
    nome = "Q%d_%d" % (i, j)
    filhos, props = [], []
    livre = [x0 + RECUO, z0 + RECUO, x0 + block - RECUO, z0 + block - RECUO]
    minhas = [q for q in reservas if sobrepoe(q, livre)]
    # Towers in the middle of the town, houses and low flats toward its edges.
    perto = max(0.0, 1.0 - centro / 900.0)
    if not minhas and rng.random() < 0.14:
        m = block / 2
        filhos.append(malha("Gramado", "Box", GRAMA_PARQUE, [x0 + m, CALCADA_TOPO + 0.01, z0 + m],
                            [block - 2 * RUA - 6, 0.02, block - 2 * RUA - 6], sombra=False))
        for k in range(rng.randint(7, 11)):
            props += arvore("Parque%d" % k, x0 + rng.uniform(14, block - 14), z0 + rng.uniform(14, block - 14), rng)
    else:
        # The block in a 2 x 2 or 3 x 2 grid of lots, each one built on or left open.
        nx, nz = rng.choice([(2, 2), (3, 2), (2, 3)])
        lx, lz = (livre[2] - livre[0]) / nx, (livre[3] - livre[1]) / nz
        for a in range(nx):
            for b in range(nz):
                lote = [livre[0] + a * lx + 1.5, livre[1] + b * lz + 1.5,
                        livre[0] + (a + 1) * lx - 1.5, livre[1] + (b + 1) * lz - 1.5]
                if any(sobrepoe(q, lote) for q in minhas) or rng.random() < 0.12:
                    continue
                andares = ANDARES[rng.randint(0, 2 + int(4 * perto * perto))]
                filhos += predio("Predio%d_%d" % (a, b), *lote, andares, rng)
    # Pavement props, away from the corners where cars turn: a lamp post in the middle
    # of the south side, two trees on the north side; none in front of a bay.
    def livre_em(x, z):
        return not any(sobrepoe(q, [x - 2, z - 2, x + 2, z + 2]) for q in reservas)
    if livre_em(x0 + block / 2, z0 + POSTE):
        props += poste("Poste", x0 + block / 2, z0 + POSTE, 0, -1)
    for k, s in enumerate((0.3, 0.7)):
        if livre_em(x0 + s * block, z0 + block - POSTE):
            props += arvore("Arvore%d" % k, x0 + s * block, z0 + block - POSTE, rng)
    # The props' group stands at the block's middle: that is where the culling measures.
    cx, cz = x0 + block / 2, z0 + block / 2
    for o in props:
        o["position"] = [r(o["position"][0] - cx), o["position"][1], r(o["position"][2] - cz)]
    return {"name": nome, "children": filhos}, {"name": nome, "position": [r(cx), 0, r(cz)], "children": props}


def seta(nome, x, z, dx, dz):
    """A chevron painted on a one-way lane, pointing the way the traffic goes: two
    strokes meeting at its tip."""
    yaw = math.degrees(math.atan2(dx, dz))
    tracos = []
    for lado, giro in (("1", 35), ("2", -35)):
        # Each stroke's centre lies 0.6 m behind the tip and 0.42 m to its side.
        s = 1 if giro > 0 else -1
        ox, oz = -0.42 * s, -0.6
        tracos.append(malha(nome + lado, "Plane", FAIXA, [x + ox * dz + oz * dx, 0.028, z - ox * dx + oz * dz],
                            [0.3, 1, 1.5], rotation=[0, yaw + giro, 0], sombra=False))
    return tracos


def muretas(borda):
    """A wall round the ground's edge, `borda` metres from the middle: past it a car
    would fall off the world."""
    altura, espessura = 1.2, 1.0
    meio = borda - espessura / 2
    return [solido(malha("Mureta" + lado, "Box", MURETA, [x, altura / 2, z], escala, sombra=False))
            for lado, x, z, escala in (("N", 0, meio, [2 * borda, altura, espessura]),
                                       ("S", 0, -meio, [2 * borda, altura, espessura]),
                                       ("L", meio, 0, [espessura, altura, 2 * borda]),
                                       ("O", -meio, 0, [espessura, altura, 2 * borda]))]


ALCANCE_ENFEITES = 350.0  # metres from the player within which the props are on


def cidade(n, block, half, node, aproximacoes, faixas_setas, reservas, inicio):
    """The town's drawn objects. `aproximacoes` are (position, heading) of the lanes'
    stop lines, `faixas_setas` those of the lanes' arrows; `reservas` rectangles
    (x0, z0, x1, z1) that other parts build on; `inicio` where the player starts, so
    that the props start switched on as the culling will leave them there.
    Returns the objects and the paths of the props that switch off with distance."""
    comprimento = 2 * half + 2 * RUA
    # One sheet of asphalt under the whole grid: the pavements cover all of it but the
    # streets and the junctions' cut corners.
    ruas = [malha("Asfalto", "Box", ASFALTO, [0, 0.01, 0], [comprimento, 0.02, comprimento], sombra=False)]
    calcadas, quadras, props = [], [], []
    lado = block - 2 * RUA
    for i in range(n - 1):
        for j in range(n - 1):
            x0, z0 = node(i, j)
            cx, cz = x0 + block / 2, z0 + block / 2
            # The pavement with its corners cut, and round it the white edge line, in
            # strips: along each side of the block, and along the two edges of each cut
            # corner. Whole white slabs under the pavement would cost the depth test at
            # every pixel of the block that hides them. On the lines, the pavement: a
            # middle slab and a strip each side of it, which do not overlap: two slabs
            # crossed at the same height would shade their common square twice (its
            # second drawing passes the depth test where it equals the first's).
            aro, meio, canto = 0.25, lado / 2 - ESQUINA, ESQUINA + 0.25
            for eixo in range(2):
                y = 0.022 + 0.001 * eixo
                def borda(k, u, v, su, sv):
                    # (u, v) along (x, z) for the first axis, along (z, x) for the second.
                    x, z, sx, sz = (u, v, su, sv) if eixo == 0 else (v, u, sv, su)
                    return malha("Borda%d_%d_%d_%d" % (i, j, eixo, k), "Plane", FAIXA, [cx + x, y, cz + z],
                                 [sx, 1, sz], sombra=False)
                for k, s in enumerate((-1, 1)):
                    calcadas += [borda(k, 0, s * (lado + aro) / 2, 2 * meio, aro),
                                 borda(2 + k, s * (meio + aro / 2), (lado + 2 * aro - canto) / 2, aro, canto),
                                 borda(4 + k, s * (meio + aro / 2), -(lado + 2 * aro - canto) / 2, aro, canto)]
            lados = ((cx, lado - 2 * ESQUINA), (cx - (lado - ESQUINA) / 2, ESQUINA), (cx + (lado - ESQUINA) / 2, ESQUINA))
            for parte, (x, w) in enumerate(lados):
                d = lado if parte == 0 else lado - 2 * ESQUINA
                calcadas.append(malha("C%d_%d_%d" % (i, j, parte), "Box", CALCADA, [x, CALCADA_TOPO / 2, cz],
                                      [w, CALCADA_TOPO, d], sombra=False))
            q, p = quadra(i, j, x0, z0, block, reservas, (cx * cx + cz * cz) ** 0.5)
            quadras.append(q)
            if p["children"]:
                if math.hypot(cx - inicio[0], cz - inicio[1]) >= ALCANCE_ENFEITES:
                    p["active"] = False
                props.append(p)

    faixas = []
    for k, ((x, z), (dx, dz)) in enumerate(aproximacoes):
        yaw = 0 if dx == 0 else 90
        faixas.append(malha("Parada%d" % k, "Plane", FAIXA, [x, 0.027, z], [2 * RUA - 0.6, 1, 0.5],
                            rotation=[0, yaw, 0], sombra=False))

    for k, ((x, z), (dx, dz)) in enumerate(faixas_setas):
        faixas += seta("Seta%d_" % k, x, z, dx, dz)

    # Grass round the asphalt, in four strips that leave out what the asphalt covers:
    # hidden under it, a sheet would still cost its depth test at every pixel of the town.
    borda, fora = comprimento / 2, comprimento / 2 + 200
    faixa, meio = fora - borda, (fora + borda) / 2
    chao_visivel = [malha("Grama" + lado, "Plane", GRAMA, [x, 0.5, z], escala, sombra=False)
                    for lado, x, z, escala in (("N", 0, meio, [2 * fora, 1, faixa]),
                                               ("S", 0, -meio, [2 * fora, 1, faixa]),
                                               ("L", meio, 0, [faixa, 1, 2 * borda]),
                                               ("O", -meio, 0, [faixa, 1, 2 * borda]))]
    objetos = [
        {"name": "Ruas", "children": ruas + faixas},
        {"name": "Calcadas", "children": calcadas},
        {"name": "Muretas", "children": muretas(half + block)},
        {"name": "Quadras", "children": quadras},
        {"name": "Enfeites", "children": props},
    ]
    return chao_visivel, objetos, ["Enfeites/" + p["name"] for p in props]
