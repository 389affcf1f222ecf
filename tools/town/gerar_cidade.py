#!/usr/bin/env python3
"""Writes the town, content/scenes/cidade.json, and the materials it wears: a grid of
one-way streets whose directions alternate (so every junction has at most two
approaches and the cars waiting at one never stand in the way of the cars turning
from the other), waypoint chains that branch at every junction, traffic lights at
the junctions of two approaches, a spawn point on every street under one controller,
activation zones over nine districts; around them the town's looks (cidade/paisagem.py),
the car dealer where the player starts (cidade/garagem.py), the driving HUD
(cidade/hud.py) and the jobs with the demo route (cidade/trabalhos.py). It also writes
the key list that the dealer and the game's other screens show on F1 (the pause's
page of keys, as a template: content/templates/lista_de_teclas.json).

    python3 tools/town/gerar_cidade.py [--size 20] [--block 100] [--out content/scenes/cidade.json]
    python3 tools/town/gerar_cidade.py --check   # the committed town is what this writes

It reads the player car template at generation time: run it again after the template
changes.

Layers: cars on "Traffic", stop boxes on "Default" (the cars' sensor rays meet them
while they are enabled), and every other trigger volume (waypoints, spawn points,
zones, fine zones, job zones) on "Ignore Raycast", so that no car brakes for them.
Posts, trees and buildings sit far enough from the lanes that the rays never reach
them, and on "Ignore Raycast" too.

The town opens on the dealer with every player car switched off, so the traffic
waits switched off as well: the chosen car's culling component switches it on once
the car drives, and the controller finds the player when it wakes.
"""
import argparse
import filecmp
import json
import math
import os
import shutil
import sys
import tempfile

from cidade import comum, garagem, hud, imagens, paisagem, pausa, trabalhos

LANE = 0.0         # one lane, on the street's centre line
EXIT = 14.0        # first waypoint of a lane, after the junction it leaves
APPROACH = 86.0    # last waypoint of a lane, before the junction it enters (for a 100 m block)
STOP = 9.5         # stop line before the junction's centre
GREEN = 10         # seconds of green per approach
# The traffic's trigger volumes are slabs from 1.0 to 1.4 m above the road: inside
# the height of every car's collider (0 to 1.5 m and more), above the sensor rays
# (0.6 m). The rays skip them by layer anyway; kept out of the rays' height they are
# also pruned by the broadphase, which makes every ray cheaper.
SLAB_Y, SLAB_H = 1.2, 0.4


CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")


def r(v):
    return round(v, 3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--size", type=int, default=20, help="junctions along each side (even)")
    ap.add_argument("--block", type=float, default=100.0, help="metres between junctions")
    ap.add_argument("--content", default=CONTENT, help="the content folder whose templates it reads and materials it writes")
    ap.add_argument("--out", help="the scene file (default: CONTENT/scenes/cidade.json)")
    ap.add_argument("--check", action="store_true", help="write into a scratch folder and compare with the content")
    a = ap.parse_args()
    if a.size % 2:
        ap.error("--size must be even: with an odd size a corner has no way out")
    if a.check:
        sys.exit(check(a))
    gerar(a)


def check(a):
    """Regenerates the town beside the committed one and names every file that differs,
    so the scene can never drift from the program that writes it."""
    with tempfile.TemporaryDirectory() as tmp:
        copia = os.path.join(tmp, "content")
        shutil.copytree(os.path.join(a.content, "templates"), os.path.join(copia, "templates"))
        os.makedirs(os.path.join(copia, "materials"))
        os.makedirs(os.path.join(copia, "scenes"))
        gerar(argparse.Namespace(size=a.size, block=a.block, content=copia, out=None))
        feitos = ["scenes/cidade.json", "templates/lista_de_teclas.json"] + ["materials/" + m for m in sorted(os.listdir(os.path.join(copia, "materials")))]
        guardados = ["materials/" + m for m in sorted(os.listdir(os.path.join(a.content, "materials")))
                     if m.startswith("cidade_")]
        diferentes = [f for f in feitos if not os.path.exists(os.path.join(a.content, f))
                      or not filecmp.cmp(os.path.join(copia, f), os.path.join(a.content, f), shallow=False)]
        diferentes += [f for f in guardados if f not in feitos]
    for f in diferentes:
        print("differs from what tools/town/gerar_cidade.py writes: content/" + f)
    return 1 if diferentes else 0


def gerar(a):
    n, block = a.size, a.block
    approach = block - EXIT
    half = (n - 1) * block / 2.0

    def node(i, j):
        return (-half + i * block, -half + j * block)

    # Column i runs north (+z) when i is even, south when odd; row j runs east (+x)
    # when j is odd, west when even. With an even size this keeps every junction,
    # the corners included, with a way in and a way out.
    def outgoing(i, j):
        out = []
        k = j + (1 if i % 2 == 0 else -1)
        if 0 <= k < n:
            out.append((i, k))
        k = i + (1 if j % 2 == 1 else -1)
        if 0 <= k < n:
            out.append((k, j))
        return out

    def incoming(i, j):
        return [(k, l) for k in range(max(0, i - 1), min(n, i + 2)) for l in range(max(0, j - 1), min(n, j + 2))
                if (i, j) in outgoing(k, l)]

    def seg_name(p, q):
        return "V%d_%d-%d_%d" % (p[0], p[1], q[0], q[1])

    def lane_point(p, q, s):
        (x0, z0), (x1, z1) = node(*p), node(*q)
        dx, dz = (x1 - x0) / block, (z1 - z0) / block
        # The lane keeps to the right: right of a heading (dx, dz) is (dz, -dx).
        return (x0 + dx * s + dz * LANE, z0 + dz * s - dx * LANE), (dx, dz)

    def yaw(d):
        return r(math.degrees(math.atan2(d[0], d[1])) % 360.0)

    segments = [((i, j), q) for i in range(n) for j in range(n) for q in outgoing(i, j)]

    # Every junction can reach every other: a car never ends in a dead end.
    seen, todo = {(0, 0)}, [(0, 0)]
    while todo:
        for q in outgoing(*todo.pop()):
            if q not in seen:
                seen.add(q)
                todo.append(q)
    assert len(seen) == n * n, "the streets do not connect every junction"

    # Waypoints: two per lane. The last one of a lane hands on to the first ones of
    # the lanes leaving its junction, except the way back.
    waypoints = []
    for p, q in segments:
        for suffix, s in (("S", EXIT), ("C", approach)):
            (x, z), d = lane_point(p, q, s)
            if suffix == "S":
                nxt = ["Vias/" + seg_name(p, q) + "C"]
            else:
                nxt = ["Vias/" + seg_name(q, o) + "S" for o in outgoing(*q)]
            waypoints.append({
                "name": seg_name(p, q) + suffix, "layer": "Ignore Raycast",
                "position": [r(x), 0, r(z)], "rotation": [0, yaw(d), 0],
                "components": [
                    {"type": "BoxCollider", "is_trigger": True, "center": [0, SLAB_Y, 0], "size": [4, SLAB_H, 4]},
                    {"type": "AIWaypoint", "nextWaypoint": nxt}]})

    # Spawn points: one in the middle of every lane, under the controller, switched
    # on by the district zone that holds them.
    spawns, districts = [], {}
    for p, q in segments:
        (x, z), d = lane_point(p, q, block / 2.0)
        name = "Spawn" + seg_name(p, q)
        spawns.append({
            "name": name, "layer": "Ignore Raycast", "active": False,
            "position": [r(x), 0, r(z)], "rotation": [0, yaw(d), 0],
            "components": [
                {"type": "BoxCollider", "is_trigger": True, "center": [0, SLAB_Y, 0], "size": [3, SLAB_H, 12]},
                {"type": "AIInstantiate", "nextWaypoint": "Vias/" + seg_name(p, q) + "C"}]})
        third = (2 * half + block) / 3.0
        districts.setdefault((min(2, int((x + half + block / 2) // third)), min(2, int((z + half + block / 2) // third))),
                             []).append("Trafego/" + name)

    controller = {
        "name": "Trafego",
        "components": [{
            "type": "AIController",
            "vehiclesToInstantiate": [
                {"vehiclePrefab": "trafego_sedan", "chanceInstantiate": 5},
                {"vehiclePrefab": "trafego_hatch", "chanceInstantiate": 3},
                {"vehiclePrefab": "trafego_picape", "chanceInstantiate": 2}],
            "minDistanceToInstantiate": 40, "distanceToDestroy": 200, "timeToIntantiate": 4,
            "timeToCheck": 2, "canInstantiate": False, "maxVehicles": 30}],
        "active": False,
        "children": spawns}

    zones = []
    columns, rows = ("Oeste", "Centro", "Leste"), ("Sul", "Centro", "Norte")
    third = (2 * half + block) / 3.0
    for key in sorted(districts):
        cx = -half - block / 2 + third * (key[0] + 0.5)
        cz = -half - block / 2 + third * (key[1] + 0.5)
        name = rows[key[1]] + columns[key[0]] if key != (1, 1) else "Centro"
        zones.append({
            "name": name, "layer": "Ignore Raycast", "position": [r(cx), 0, r(cz)],
            "components": [
                {"type": "BoxCollider", "is_trigger": True, "center": [0, SLAB_Y, 0],
                 "size": [r(third), SLAB_H, r(third)]},
                {"type": "AIOtimization", "objects": districts[key]}]})

    # Traffic lights at every junction of two approaches, one light each; the
    # groups start at different lights.
    crossings, stop_lines = [], []
    for i in range(n):
        for j in range(n):
            approaches = incoming(i, j)
            if len(approaches) < 2:
                continue
            name = "C%d_%d" % (i, j)
            lights, children = [], []
            for k, p in enumerate(approaches):
                (x, z), d = lane_point(p, (i, j), block - STOP)
                stop_lines.append(lane_point(p, (i, j), block - STOP - 0.6))
                cxz = node(i, j)
                s = "S%d" % k
                base = "Cruzamentos/%s/%s/" % (name, s)
                lights.append({"collider": base + "Caixa", "green": base + "Verde", "red": base + "Vermelho"})
                children.append({"template": "trafego_semaforo", "name": s,
                                 "position": [r(x - cxz[0]), 0, r(z - cxz[1])], "rotation": [0, yaw(d), 0]})
            children.append({"name": "Multa", "layer": "Ignore Raycast",
                             "components": [{"type": "BoxCollider", "is_trigger": True, "center": [0, SLAB_Y, 0],
                                             "size": [2 * STOP, SLAB_H, 2 * STOP]},
                                            {"type": "Multa"}]})
            x, z = node(i, j)
            crossings.append({
                "name": name, "position": [r(x), 0, r(z)],
                "components": [{"type": "TrafficLights", "trafficLights": lights, "time": GREEN,
                                "currentTrafficGreen": (i + j) % len(approaches)}],
                "children": children})

    content = a.content
    # The cars stand beside the northbound street east of the dealer's block and join it
    # at a slant.
    ida = [(node(n // 2, 0)[0], garagem.SAIDA[2] + 20)]
    mundo_trabalhos, hud_trabalhos, reservas = trabalhos.trabalhos(lane_point, node, ida)
    arrows = [lane_point(p, q, 28.0) for p, q in segments]
    chao_visivel, looks, enfeites = paisagem.cidade(n, block, half, node, stop_lines, arrows, reservas + [garagem.PATIO],
                                                     (garagem.SAIDA[0], garagem.SAIDA[2]))
    carros = len(garagem.CARROS)

    size = 2 * half + 2 * block
    scene = {
        "name": "cidade",
        "description": "The town: a %dx%d grid of streets %g m apart with traffic, opening on the car dealer at its "
                       "middle. Written by tools/town/gerar_cidade.py; edit that and run it again." % (n, n, block),
        "objects": [
            {"name": "DATA", "tag": "DATA", "components": [{"type": "DataGame"}]},
            {"name": "Sol", "rotation": [42, -38, 0],
             "components": [{"type": "Light", "light_type": "Directional", "intensity": 1.05, "color": [1, 0.97, 0.9],
                             "shadows": "Soft"}, {"type": "Sombras", "sol": "Sol"}]},
            {"name": "Chao", "position": [0, -0.5, 0],
             "components": [{"type": "BoxCollider", "size": [r(size), 1, r(size)]}], "children": chao_visivel},
        ] + looks + garagem.garagem(content, equipar) + mundo_trabalhos + [
            hud.hud(carros, hud_trabalhos, enfeites),
            {"name": "Vias", "children": waypoints},
            controller,
            {"name": "Bairros", "children": zones},
            {"name": "Cruzamentos", "children": crossings},
            {"template": "avisos_do_jogo"},
        ]}
    with open(a.out or os.path.join(content, "scenes", "cidade.json"), "w", encoding="utf-8") as f:
        json.dump(scene, f, ensure_ascii=False, indent=1)
        f.write("\n")
    with open(os.path.join(content, "templates", "lista_de_teclas.json"), "w", encoding="utf-8") as f:
        json.dump(pausa.lista_de_teclas(), f, ensure_ascii=False, indent=1)
        f.write("\n")
    escrever_materiais(os.path.join(content, "materials"))


def equipar(carro, caminho, k):
    """What a drivable car carries besides the template: its camera, speedometer, the
    accessories that read the HUD, the proximity button of the trailer's yard, the skin,
    what switches the traffic and its own skin button on while it drives, and the hitch
    that takes the jobs' equipment onto it when it starts."""
    def achar(o, teste, base):
        achados = []
        if teste(o):
            achados.append(base)
        for c in o.get("children", []):
            achados += achar(c, teste, base + "/" + c["name"])
        return achados

    def tem(tipo, **campos):
        return lambda o: any(c["type"] == tipo and all(c.get(k) == v for k, v in campos.items())
                             for c in o.get("components", []))
    rodas = achar(carro, tem("WheelCollider"), caminho)
    escapamento = achar(carro, tem("AudioSource", loop=True), caminho)  # the engine's running sound
    for filho in carro["children"]:
        if filho["name"] == "Carroceria":
            filho.setdefault("components", []).append({"type": "URL_texture", "inputText": hud.AJUSTES + "URL_texture",
                                                           "Aviso": "HUD/AvisoPintura"})
    botoes = {componente: hud.PORTAS + nome for componente, nome, _ in hud.PANELS}
    for c in carro["components"]:
        if c["type"] in botoes:
            c["myButton"] = botoes[c["type"]]
    carro["components"] += [{"type": "Velocimetro", "body": caminho, "label": "HUD/Velocimetro"},
                            {"type": "Engate", "Equipamento": trabalhos.EQUIPAMENTO}]
    carro["children"] += [
        {"name": "Camera", "components": [
            {"type": "Camera", "field_of_view": 60, "far_clip": 900, "background": [0.33, 0.55, 0.85]},
            {"type": "FollowCamera", "target": caminho}]},
        {"name": "Acessorios", "components": [
            {"type": "SuspAr", "rodas": rodas, "Alltura": hud.AJUSTES + "SuspAr", "min": -0.1, "max": 0.3},
            {"type": "Abafador", "Audio": escapamento[0], "Botao": hud.AJUSTES + "Abafador", "Volume1": 0.1, "Volume2": 1}]},
        {"name": "Proximidade", "components": [
            {"type": "Distancia", "Distacia": 6, "PontoB": "Zonas/Transportadora/Vaga", "Botao": "HUD/Estacionar"}]},
        {"name": "Ligados", "components": [
            {"type": "Otimizacao", "DistanciaMaxima": 1000000, "_OBJETOS": ["Trafego", hud.AJUSTES + "Aplicar%02d" % k]}]},
    ]


def escrever_materiais(pasta):
    """Writes the town's materials and pictures, all named cidade_*, and removes the
    ones the town no longer uses."""
    usados = set(comum.MATERIAIS) | {"cidade_fachada%d.png" % andares for andares in comum.FACHADAS}
    for nome in os.listdir(pasta):
        if nome.startswith("cidade_") and nome not in usados:
            os.remove(os.path.join(pasta, nome))
    for nome, (descricao, cor, textura) in sorted(comum.MATERIAIS.items()):
        with open(os.path.join(pasta, nome), "w", encoding="utf-8") as f:
            json.dump({"description": descricao, "color": cor, "main_texture": textura}, f, ensure_ascii=False, indent=1)
            f.write("\n")
    for andares in sorted(comum.FACHADAS):
        imagens.fachada(os.path.join(pasta, "cidade_fachada%d.png" % andares), andares)


if __name__ == "__main__":
    main()
