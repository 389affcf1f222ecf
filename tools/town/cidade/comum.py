"""Small builders shared by the town's parts: rounding, meshes, materials and the
interface widgets, so that every part writes objects the same way."""

MATERIAIS = {}  # file name under content/materials/ -> (description, colour, texture or None)
FACHADAS = set()  # floor counts whose building front picture the materials use


def r(v):
    return round(v, 3)


def rv(v):
    return [r(x) for x in v]


def material(nome, cor, descricao, textura=None):
    """The path a MeshRenderer names; the file is written with the scene."""
    MATERIAIS["cidade_%s.json" % nome] = (descricao, [r(c) for c in cor], textura)
    return "materials/cidade_%s.json" % nome


def fachada(andares):
    """The path of the front picture of a building of that many floors."""
    FACHADAS.add(andares)
    return "materials/cidade_fachada%d.png" % andares


def malha(nome, mesh, mat, position, scale, rotation=None, sombra=True, **extra):
    """A drawn object without a collider."""
    o = {"name": nome, "position": rv(position), "scale": rv(scale),
         "components": [{"type": "MeshFilter", "mesh": mesh},
                        {"type": "MeshRenderer", "materials": [mat], "cast_shadows": sombra}]}
    if rotation:
        o["rotation"] = rv(rotation)
    o.update(extra)
    return o


# --- interface ---

def layout(anchor, size, offset=(0, 0), pivot=None, alinhamento=None):
    c = {"type": "RectLayout", "anchor_min": list(anchor), "anchor_max": list(anchor),
         "pivot": list(pivot if pivot else anchor), "size": list(size), "offset": list(offset)}
    if alinhamento:
        c["text_alignment"] = alinhamento
    return c


def cheio():
    """A layout that covers the whole parent: a group whose children hang from the window's edges."""
    return {"type": "RectLayout", "anchor_min": [0, 0], "anchor_max": [1, 1], "size": [0, 0]}


def texto(nome, conteudo, tamanho, rect=None, cor=None, **extra):
    t = {"type": "Text", "text": conteudo, "font_size": tamanho}
    if cor:
        t["color"] = list(cor)
    o = {"name": nome, "components": ([rect] if rect else []) + [t]}
    o.update(extra)
    return o


def painel(nome, rect, cor, filhos=(), **extra):
    o = {"name": nome, "components": [rect, {"type": "Image", "color": list(cor)}]}
    if filhos:
        o["children"] = list(filhos)
    o.update(extra)
    return o


def botao(nome, rotulo, rect, cor, cliques=(), tamanho=24, extras=(), tecla=None, **extra):
    """A button with its label; `cliques` are (target, component, operation[, argument]);
    `tecla` a key that clicks it."""
    on_click = []
    for c in cliques:
        b = {"target": c[0], "component": c[1], "operation": c[2]}
        if len(c) > 3:
            b["argument"] = c[3]
        on_click.append(b)
    button = {"type": "Button"}
    if tecla:
        button["key"] = tecla
    if on_click:
        button["on_click"] = on_click
    o = {"name": nome, "components": ([rect] if rect else []) + [{"type": "Image", "color": list(cor)}, button] + list(extras),
         "children": [texto("Rotulo", rotulo, tamanho)]}
    o.update(extra)
    return o


def aviso(nome, rect, tamanho, cor, segundos=3):
    """A notice's label on a dark strip that keeps it legible over any picture,
    switched off; it hides itself `segundos` after it shows."""
    t = texto(nome, "", tamanho, rect, cor=cor, active=False)
    t["components"][1:1] = [{"type": "Image", "color": [0.05, 0.07, 0.1, 0.75]}]
    t["components"].append({"type": "OcultarDepois", "Segundos": segundos})
    return t
