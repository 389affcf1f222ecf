"""The few pictures the town's materials wear, written as PNG files with the standard
library only: building fronts with rows of windows."""
import struct
import zlib


def png(caminho, largura, altura, pixel):
    """Writes an RGB image; pixel(x, y) gives (r, g, b) in 0..255, y = 0 the top row."""
    linhas = b"".join(b"\x00" + bytes(c for x in range(largura) for c in pixel(x, y)) for y in range(altura))

    def bloco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF)

    with open(caminho, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", largura, altura, 8, 2, 0, 0, 0))
                + bloco(b"IDAT", zlib.compress(linhas, 9)) + bloco(b"IEND", b""))


CELULA = 16  # pixels a window's cell: one floor high, one window wide
COLUNAS = 6


def fachada(caminho, andares):
    """A white wall (the material tints it) with a window in every cell and shop
    windows along the ground floor."""
    def pixel(x, y):
        andar = andares - 1 - y // CELULA  # 0 is the ground floor, at the bottom
        cx, cy = x % CELULA, y % CELULA
        if andar == 0:
            vidro = 2 <= cx <= 14 and 3 <= cy <= 13
        else:
            vidro = 4 <= cx <= 11 and 3 <= cy <= 10
        if vidro:
            return (70, 90, 115) if cy > 7 else (95, 120, 150)  # the sky's reflection in the upper pane
        return (240, 238, 232) if cy != 15 else (205, 200, 195)  # a slab line between floors
    png(caminho, CELULA * COLUNAS, CELULA * andares, pixel)
