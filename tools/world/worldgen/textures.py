"""The world's textures, drawn here pixel by pixel and written as PNG files
(content/textures/NAME.png): facades with their window rows, ground floors with shop windows,
asphalt, paving, kerb stones, roof gravel and tiles, grass, and the chevron board of a road's end.

Every texture tiles (its left edge meets its right, its top its bottom) and is seeded, so the
files are the same on every run. A material multiplies its colour with the texture; the materials
that use one keep a white colour and let the texture carry it (materials.py)."""

import math
import random
import struct
import zlib


def png(width, height, pixels):
    """PNG bytes of an RGB image; `pixels` is a list of rows, each a list of (r, g, b) 0…255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


class Canvas:
    """An RGB image of floats 0…1, with (0, 0) at the top left as the file stores it."""

    def __init__(self, width, height, colour):
        self.w = width
        self.h = height
        self.px = [[tuple(colour) for _ in range(width)] for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = tuple(colour)

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(max(0, y0), min(self.h, y1)):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(a + (b - a) * t for a, b in zip(top, bottom))
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def shade(self, noise, amount):
        """Multiplies each pixel by 1 + amount · noise(x, y) (noise about −1…1)."""
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                f = 1.0 + amount * noise(x, y)
                r, g, b = row[x]
                row[x] = (r * f, g * f, b * f)

    def to_png(self):
        rows = [[tuple(int(round(max(0.0, min(1.0, c)) * 255)) for c in p) for p in row] for row in self.px]
        return png(self.w, self.h, rows)


def _hex(s):
    return tuple(int(s[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


class TileNoise:
    """Value noise that wraps around a width × height image: a sum of octaves of smooth noise on
    lattices that divide the image evenly, so that the texture tiles."""

    def __init__(self, width, height, seed, cells=4, octaves=4):
        rng = random.Random(seed)
        self.w, self.h = width, height
        self.layers = []
        for o in range(octaves):
            nx, ny = cells * 2 ** o, max(1, cells * 2 ** o * height // width)
            self.layers.append((nx, ny, [[rng.uniform(-1, 1) for _ in range(nx)] for _ in range(ny)], 0.5 ** o))
        self.total = sum(a for _, _, _, a in self.layers)

    def __call__(self, x, y):
        v = 0.0
        for nx, ny, grid, amp in self.layers:
            fx, fy = x / self.w * nx, y / self.h * ny
            ix, iy = int(math.floor(fx)), int(math.floor(fy))
            tx, ty = fx - ix, fy - iy
            tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
            a = grid[iy % ny][ix % nx]
            b = grid[iy % ny][(ix + 1) % nx]
            c = grid[(iy + 1) % ny][ix % nx]
            d = grid[(iy + 1) % ny][(ix + 1) % nx]
            v += amp * ((a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty)
        return v / self.total


def _grain(seed):
    rng = random.Random(seed)
    return lambda x, y: rng.uniform(-1.0, 1.0)


# ----- facades -----
# A facade texture is one floor high (3 m) and two window bays wide (2 × 3 m): 64 pixels a bay.
# The ground-floor texture is the floor under them (3.5 m): shop windows and a door.
BAY = 64
FLOOR_PX = 64
GROUND_PX = 75

# Style per facade: wall colour, window glass top and bottom, frame colour, window (x0, y0, x1, y1)
# inside a 64 × 64 bay (y from the top of the floor), sill, wall texture amount.
FACADE_STYLES = [
    # 0: sandstone, tall windows with light frames and sills
    dict(wall="#C9B89D", glass=("#8FA7BD", "#2E3B48"), frame="#EDE6D6", win=(18, 14, 46, 50), sill=True, rough=0.06),
    # 1: grey office, wide windows in a grid of mullions
    dict(wall="#A8AAAD", glass=("#9DB4C8", "#34414F"), frame="#6E7276", win=(6, 12, 58, 50), sill=False, rough=0.03,
         mullion=True),
    # 2: red brick, white framed windows
    dict(wall="#B3664C", glass=("#8AA1B5", "#27333F"), frame="#F0EEE8", win=(17, 16, 47, 50), sill=True, rough=0.1,
         brick=True),
    # 3: white render, square windows with dark frames
    dict(wall="#D9D3C5", glass=("#94ABC0", "#2C3946"), frame="#4F4A44", win=(16, 18, 48, 46), sill=True, rough=0.04),
    # 4: blue-grey glass tower: ribbon windows floor to floor
    dict(wall="#7E8B98", glass=("#A6BDD2", "#3A4A5C"), frame="#5A6570", win=(2, 8, 62, 54), sill=False, rough=0.02,
         ribbon=True),
]


def _window(c, x0, y0, x1, y1, style, rng):
    frame = _hex(style["frame"])
    top, bottom = _hex(style["glass"][0]), _hex(style["glass"][1])
    c.rect(x0 - 2, y0 - 2, x1 + 2, y1 + 2, frame)
    # Glass reflects the sky above and the street below; some panes have a blind half down.
    c.vgradient(x0, y0, x1, y1, top, bottom)
    if rng.random() < 0.3:
        blind = tuple(v * 0.9 for v in _hex(style["wall"]))
        c.vgradient(x0, y0, x1, y0 + int((y1 - y0) * rng.uniform(0.2, 0.6)), blind, tuple(v * 0.8 for v in blind))
    mid = (x0 + x1) // 2
    c.rect(mid - 1, y0, mid + 1, y1, frame)  # the casement bar
    if style.get("sill"):
        c.rect(x0 - 4, y1 + 2, x1 + 4, y1 + 5, tuple(v * 0.85 for v in frame))


def facade_texture(i):
    style = FACADE_STYLES[i]
    rng = random.Random(100 + i)
    c = Canvas(2 * BAY, FLOOR_PX, _hex(style["wall"]))
    if style.get("brick"):
        mortar = tuple(v * 1.25 for v in _hex(style["wall"]))
        for y in range(0, FLOOR_PX, 4):
            c.rect(0, y, 2 * BAY, y + 1, mortar)
            off = 0 if (y // 4) % 2 else 4
            for x in range(off, 2 * BAY, 8):
                c.rect(x, y, x + 1, y + 4, mortar)
    # A slab edge between floors.
    c.rect(0, 0, 2 * BAY, 3, tuple(v * 0.82 for v in _hex(style["wall"])))
    x0, y0, x1, y1 = style["win"]
    for bay in range(2):
        _window(c, bay * BAY + x0, y0, bay * BAY + x1, y1, style, rng)
        if style.get("mullion"):
            for k in (1, 2):
                x = bay * BAY + x0 + (x1 - x0) * k // 3
                c.rect(x - 1, y0, x + 1, y1, _hex(style["frame"]))
    if style.get("ribbon"):
        c.rect(0, y0, 2 * BAY, y1, _hex(style["glass"][1]))
        c.vgradient(0, y0, 2 * BAY, y1, _hex(style["glass"][0]), _hex(style["glass"][1]))
        for x in range(0, 2 * BAY, 16):
            c.rect(x, y0, x + 2, y1, _hex(style["frame"]))
    c.shade(TileNoise(c.w, c.h, 200 + i, cells=4), style["rough"])
    return c


def ground_texture(i):
    """The ground floor: a plinth, two wide shop windows (one with a door) and a sign band."""
    style = FACADE_STYLES[i]
    rng = random.Random(300 + i)
    wall = _hex(style["wall"])
    c = Canvas(2 * BAY, GROUND_PX, tuple(v * 0.9 for v in wall))
    band = [_hex(s) for s in ("#7A2E2A", "#2F4F6B", "#3D5E3A", "#5B4A6E", "#8A6A2A")][(i + 2) % 5]
    c.rect(0, 6, 2 * BAY, 15, band)  # the sign band over the shops
    frame = _hex("#3B3D40")
    for bay in range(2):
        x0, x1 = bay * BAY + 5, bay * BAY + 59
        c.rect(x0 - 2, 18, x1 + 2, 70, frame)
        c.vgradient(x0, 20, x1, 68, _hex("#9DB2C4"), _hex("#2B3540"))
        # Goods behind the glass: a few warm blocks low in the window.
        for _ in range(3):
            gx = rng.randrange(x0 + 2, x1 - 10)
            c.rect(gx, 52, gx + rng.randrange(5, 10), 66, _hex(rng.choice(["#B58A5A", "#C9C1AE", "#8C5C4A", "#6E7E5A"])))
        if bay == 1:
            c.rect(x1 - 18, 24, x1 - 2, 70, frame)
            c.vgradient(x1 - 16, 26, x1 - 4, 70, _hex("#8596A6"), _hex("#30383F"))
    c.rect(0, 70, 2 * BAY, GROUND_PX, tuple(v * 0.7 for v in wall))  # plinth
    c.shade(TileNoise(c.w, c.h, 400 + i, cells=4), style["rough"])
    return c


# ----- ground surfaces -----

def asphalt_texture():
    """8 m × 8 m of asphalt: grain, darker and lighter patches, a few repaired strips and cracks."""
    n = 256
    c = Canvas(n, n, (0.62, 0.62, 0.64))
    big = TileNoise(n, n, 11, cells=3, octaves=3)
    fine = TileNoise(n, n, 12, cells=32, octaves=2)
    grain = _grain(13)
    for y in range(n):
        for x in range(n):
            v = 0.62 + 0.07 * big(x, y) + 0.05 * fine(x, y) + 0.06 * grain(x, y)
            c.px[y][x] = (v, v, v * 1.03)
    rng = random.Random(14)
    for _ in range(3):  # repaired patches: darker, smoother
        x0, y0 = rng.randrange(n), rng.randrange(n)
        w, h = rng.randrange(20, 60), rng.randrange(30, 90)
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                r, g, b = c.px[y % n][x % n]
                c.px[y % n][x % n] = (r * 0.9, g * 0.9, b * 0.9)
    for _ in range(6):  # hairline cracks
        x, y = rng.uniform(0, n), rng.uniform(0, n)
        a = rng.uniform(0, 2 * math.pi)
        for _ in range(rng.randrange(30, 90)):
            a += rng.uniform(-0.5, 0.5)
            x, y = x + math.cos(a), y + math.sin(a)
            r, g, b = c.px[int(y) % n][int(x) % n]
            c.px[int(y) % n][int(x) % n] = (r * 0.6, g * 0.6, b * 0.6)
    return c


def sidewalk_texture():
    """4 m × 4 m of paving: 1 m slabs with joints, each slab a little lighter or darker."""
    n = 128
    c = Canvas(n, n, (0.66, 0.64, 0.6))
    rng = random.Random(21)
    slab = n // 4
    tones = [[rng.uniform(0.92, 1.06) for _ in range(4)] for _ in range(4)]
    grain = _grain(22)
    for y in range(n):
        for x in range(n):
            t = tones[y // slab][x // slab]
            v = 0.66 * t + 0.03 * grain(x, y)
            if x % slab in (0, 1) or y % slab in (0, 1):
                v *= 0.72
            c.px[y][x] = (v, v * 0.97, v * 0.91)
    return c


def kerb_texture():
    """4 m of kerb stones along u (a joint every metre), uniform across."""
    c = Canvas(128, 8, (0.72, 0.71, 0.68))
    grain = _grain(31)
    rng = random.Random(32)
    tones = [rng.uniform(0.93, 1.05) for _ in range(4)]
    for y in range(c.h):
        for x in range(c.w):
            v = 0.72 * tones[x // 32] + 0.03 * grain(x, y)
            if x % 32 in (0, 31):
                v *= 0.6
            c.px[y][x] = (v, v, v * 0.96)
    return c


def grass_texture():
    """Grey clumps and blades about 0.85 bright: the grass materials give it their colour."""
    n = 128
    c = Canvas(n, n, (0.85, 0.86, 0.82))
    c.shade(TileNoise(n, n, 41, cells=4, octaves=4), 0.18)
    c.shade(_grain(42), 0.08)
    return c


def gravel_texture():
    n = 64
    c = Canvas(n, n, (0.55, 0.53, 0.5))
    c.shade(TileNoise(n, n, 51, cells=8, octaves=3), 0.12)
    c.shade(_grain(52), 0.14)
    return c


def tiles_texture():
    """Roof tiles: rows of rounded tiles, 2 m × 2 m, each row a shadow under the next."""
    n = 64
    c = Canvas(n, n, _hex("#9C4A34"))
    for y in range(n):
        for x in range(n):
            ry = (y % 8) / 8.0
            rx = (x % 8) / 8.0
            f = 0.75 + 0.35 * ry - 0.18 * abs(rx - 0.5) * 2
            r, g, b = c.px[y][x]
            c.px[y][x] = (r * f, g * f, b * f)
    c.shade(_grain(61), 0.05)
    return c


def chevron_texture():
    """A road-end board: white chevrons on red, pointing along +u (the board's right)."""
    w, h = 128, 32
    c = Canvas(w, h, _hex("#C8231E"))
    white = _hex("#F4F2EC")
    for y in range(h):
        for x in range(w):
            # Chevrons 32 px apart: a stripe where (x - |y - h/2|) falls in the first 12 px of 32.
            if (x - abs(y - h / 2 + 0.5)) % 32 < 12:
                c.px[y][x] = white
    c.rect(0, 0, w, 2, white)
    c.rect(0, h - 2, w, h, white)
    return c


def sign_texture():
    """A road sign's face: a red-ringed white disc with a black bar (no through road)."""
    n = 64
    c = Canvas(n, n, _hex("#6E7276"))  # the back of the plate shows where the disc does not
    for y in range(n):
        for x in range(n):
            d = math.hypot(x - n / 2 + 0.5, y - n / 2 + 0.5) / (n / 2)
            if d < 0.72:
                c.px[y][x] = _hex("#F4F2EC")
            elif d < 0.96:
                c.px[y][x] = _hex("#C8231E")
    c.rect(14, 28, 50, 36, _hex("#1A1A1A"))
    return c


TEXTURES = {
    **{f"Facade{i}": (lambda i=i: facade_texture(i)) for i in range(len(FACADE_STYLES))},
    **{f"Ground{i}": (lambda i=i: ground_texture(i)) for i in range(len(FACADE_STYLES))},
    "Asphalt": asphalt_texture,
    "Sidewalk": sidewalk_texture,
    "Kerb": kerb_texture,
    "Grass": grass_texture,
    "RoofGravel": gravel_texture,
    "RoofTiles": tiles_texture,
    "Chevron": chevron_texture,
    "Sign": sign_texture,
}


def path(name):
    assert name in TEXTURES, name
    return f"textures/{name}.png"


def files():
    """{relative path: PNG bytes} of every texture."""
    return {path(name): make().to_png() for name, make in TEXTURES.items()}
