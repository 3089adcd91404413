#!/usr/bin/env python3
"""Draws the UI atlases of drivesim: content/ui/<Name>.png and <Name>.json.

The sprites are drawn from signed distance functions (anti-aliased by coverage), packed on
shelves with two pixels of padding (the edge texels copied one texel out into it), and written as
an RGBA PNG with the standard library's zlib.
This script is the source of truth: change it and re-run it, never edit its output.

    python3 tools/ui/make_atlases.py            # writes into content/ui/
    python3 tools/ui/make_atlases.py --check    # fails when the checked-in files differ
"""

import argparse
import json
import math
import os
import struct
import sys
import zlib

PADDING = 2

# ----- shapes: signed distance in pixels, negative inside -----

def rounded_box(x, y, cx, cy, hw, hh, r):
    qx = abs(x - cx) - hw + r
    qy = abs(y - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def ring(x, y, cx, cy, r, thickness):
    return abs(circle(x, y, cx, cy, r)) - thickness / 2.0


def segment(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * t, py - dy * t) - r


def polygon(x, y, points):
    """Convex polygon, points in either winding."""
    d = -1e9
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1] for i in range(n))
    sign = -1.0 if area < 0 else 1.0
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        nx, ny = sign * ey / length, -sign * ex / length  # outward
        d = max(d, (x - ax) * nx + (y - ay) * ny)
    return d


def arc(x, y, cx, cy, r, thickness, start_deg, end_deg):
    """A ring segment between two angles (degrees, clockwise from up)."""
    angle = math.degrees(math.atan2(x - cx, cy - y)) % 360.0
    inside = start_deg <= angle <= end_deg
    d = ring(x, y, cx, cy, r, thickness)
    return d if inside else max(d, 1.0)


def coverage(d):
    return max(0.0, min(1.0, 0.5 - d))

# ----- a sprite is a list of (distance function, colour) layers drawn in order -----

class Sprite:
    def __init__(self, name, width, height, layers, border=None, fill=None):
        self.name, self.width, self.height = name, width, height
        self.layers = layers
        self.border = border
        self.fill = fill  # a function (u, v) -> RGBA for gradients instead of layers

    def pixel(self, x, y):
        if self.fill:
            return self.fill(x / (self.width - 1 if self.width > 1 else 1), y / (self.height - 1 if self.height > 1 else 1))
        r = g = b = a = 0.0
        for sdf, (cr, cg, cb, ca) in self.layers:
            c = coverage(sdf(x, y)) * ca
            if c <= 0.0:
                continue
            # Premultiplied "over".
            r, g, b, a = cr * c + r * (1 - c), cg * c + g * (1 - c), cb * c + b * (1 - c), c + a * (1 - c)
        if a > 0:
            r, g, b = r / a, g / a, b / a
        return (r, g, b, a)


WHITE = (1, 1, 1, 1)
DARK = (0.10, 0.12, 0.15, 0.85)
EDGE = (0.85, 0.88, 0.92, 1)
ACCENT = (0.95, 0.55, 0.10, 1)
GREEN = (0.25, 0.80, 0.35, 1)
RED = (0.90, 0.25, 0.20, 1)


def button_sprite(name, size, fill, edge, radius=14):
    w, h = size
    c = (w / 2 - 0.5, h / 2 - 0.5)
    return Sprite(name, w, h, [
        (lambda x, y: rounded_box(x, y, c[0], c[1], w / 2 - 1, h / 2 - 1, radius), edge),
        (lambda x, y: rounded_box(x, y, c[0], c[1], w / 2 - 4, h / 2 - 4, radius - 3), fill),
    ], border=[radius + 2] * 4)


def round_button(name, d, fill, edge):
    c = d / 2 - 0.5
    return [(lambda x, y: circle(x, y, c, c, d / 2 - 1), edge), (lambda x, y: circle(x, y, c, c, d / 2 - 4), fill)]


def icon_on_disc(name, d, glyph):
    return Sprite(name, d, d, round_button(name, d, DARK, EDGE) + glyph(d / 2 - 0.5))


def arrow(name, d, pointing):
    def glyph(c):
        s = d * 0.22
        if pointing == "left":
            pts = [(c - s, c), (c + s * 0.8, c + s), (c + s * 0.8, c - s)]
        else:
            pts = [(c + s, c), (c - s * 0.8, c - s), (c - s * 0.8, c + s)]
        return [(lambda x, y: polygon(x, y, pts), WHITE)]
    return icon_on_disc(name, d, glyph)


def pedal(name, w, h, colour):
    c = (w / 2 - 0.5, h / 2 - 0.5)
    layers = [
        (lambda x, y: rounded_box(x, y, c[0], c[1], w / 2 - 1, h / 2 - 1, 18), EDGE),
        (lambda x, y: rounded_box(x, y, c[0], c[1], w / 2 - 5, h / 2 - 5, 14), DARK),
    ]
    for i in range(4):
        yy = h * (0.25 + 0.17 * i)
        layers.append((lambda x, y, yy=yy: rounded_box(x, y, c[0], yy, w * 0.3, 4, 4), colour))
    return Sprite(name, w, h, layers)


def steering_wheel(d):
    c = d / 2 - 0.5
    r = d / 2 - 10
    layers = [
        (lambda x, y: ring(x, y, c, c, r, 16), (0.15, 0.15, 0.17, 1)),
        (lambda x, y: ring(x, y, c, c, r, 10), (0.30, 0.31, 0.34, 1)),
        (lambda x, y: circle(x, y, c, c, d * 0.12), (0.15, 0.15, 0.17, 1)),
        (lambda x, y: circle(x, y, c, c, d * 0.08), EDGE),
    ]
    for angle in (90, 210, 330):  # three spokes
        a = math.radians(angle)
        ex, ey = c + math.cos(a) * r, c - math.sin(a) * r
        layers.insert(2, (lambda x, y, ex=ex, ey=ey: segment(x, y, c, c, ex, ey, 7), (0.22, 0.22, 0.25, 1)))
    # The top marker shows where straight ahead is.
    layers.append((lambda x, y: rounded_box(x, y, c, 10, 6, 8, 3), ACCENT))
    return Sprite("steering_wheel", d, d, layers)


def rev_gauge(d, filled):
    c = d / 2 - 0.5
    r = d / 2 - 14
    if filled:
        return Sprite("rev_gauge_fill", d, d, [(lambda x, y: arc(x, y, c, c, r, 18, 0, 360), WHITE)])
    layers = [(lambda x, y: circle(x, y, c, c, d / 2 - 2), DARK), (lambda x, y: ring(x, y, c, c, r, 20), (0.25, 0.26, 0.3, 1))]
    for i in range(9):  # ticks from 225° round to 135°
        a = math.radians(225 + i * 33.75)
        ax, ay = c + math.sin(a) * (r - 22), c - math.cos(a) * (r - 22)
        bx, by = c + math.sin(a) * (r - 34), c - math.cos(a) * (r - 34)
        layers.append((lambda x, y, ax=ax, ay=ay, bx=bx, by=by: segment(x, y, ax, ay, bx, by, 2), RED if i >= 7 else EDGE))
    return Sprite("rev_gauge", d, d, layers)


def camera_icon(c):
    return [
        (lambda x, y: rounded_box(x, y, c, c + 3, 20, 13, 4), WHITE),
        (lambda x, y: rounded_box(x, y, c - 6, c - 12, 8, 4, 2), WHITE),
        (lambda x, y: circle(x, y, c, c + 3, 8), DARK),
        (lambda x, y: circle(x, y, c, c + 3, 5), WHITE),
    ]


def reset_icon(c):
    return [
        (lambda x, y: arc(x, y, c, c, 16, 6, 40, 360), WHITE),
        (lambda x, y: polygon(x, y, [(c + 4, c - 24), (c + 18, c - 16), (c + 4, c - 8)]), WHITE),
    ]


def repair_icon(c):
    return [
        (lambda x, y: segment(x, y, c - 14, c + 14, c + 8, c - 8, 5), WHITE),
        (lambda x, y: max(circle(x, y, c + 10, c - 10, 11), -circle(x, y, c + 16, c - 16, 7)), WHITE),
    ]


def pause_icon(c):
    return [
        (lambda x, y: rounded_box(x, y, c - 8, c, 4, 15, 2), WHITE),
        (lambda x, y: rounded_box(x, y, c + 8, c, 4, 15, 2), WHITE),
    ]


def handbrake_icon(c):
    return [
        (lambda x, y: ring(x, y, c, c, 17, 5), WHITE),
        (lambda x, y: rounded_box(x, y, c, c + 1, 3, 10, 1.5), WHITE),
        (lambda x, y: rounded_box(x, y, c + 4, c - 6, 7, 3, 1.5), WHITE),
    ]


def gear_icon(c):
    def cog(x, y):
        angle = math.atan2(y - c, x - c)
        teeth = 17 + 4 * max(0.0, math.cos(angle * 8)) ** 0.3
        return math.hypot(x - c, y - c) - teeth
    return [(cog, WHITE), (lambda x, y: circle(x, y, c, c, 7), DARK)]


def sound_icon(c):
    return [
        (lambda x, y: polygon(x, y, [(c - 16, c - 6), (c - 16, c + 6), (c - 8, c + 6), (c + 2, c + 15), (c + 2, c - 15), (c - 8, c - 6)]), WHITE),
        (lambda x, y: arc(x, y, c, c, 12, 3.5, 45, 135), WHITE),
        (lambda x, y: arc(x, y, c, c, 19, 3.5, 45, 135), WHITE),
    ]


def close_icon(c):
    return [
        (lambda x, y: segment(x, y, c - 12, c - 12, c + 12, c + 12, 3.5), WHITE),
        (lambda x, y: segment(x, y, c - 12, c + 12, c + 12, c - 12, 3.5), WHITE),
    ]


def back_icon(c):
    return [
        (lambda x, y: segment(x, y, c - 12, c, c + 14, c, 3.5), WHITE),
        (lambda x, y: segment(x, y, c - 12, c, c - 2, c - 10, 3.5), WHITE),
        (lambda x, y: segment(x, y, c - 12, c, c - 2, c + 10, 3.5), WHITE),
    ]


def play_icon(c):
    return [(lambda x, y: polygon(x, y, [(c - 9, c - 14), (c - 9, c + 14), (c + 15, c)]), WHITE)]


def check_mark(d):
    c = d / 2 - 0.5
    return Sprite("checkmark", d, d, [
        (lambda x, y: segment(x, y, c - d * 0.28, c, c - d * 0.08, c + d * 0.22, d * 0.08), WHITE),
        (lambda x, y: segment(x, y, c - d * 0.08, c + d * 0.22, c + d * 0.3, c - d * 0.24, d * 0.08), WHITE),
    ])


def toggle_sprite(name, on):
    w, h = 96, 48
    cy = h / 2 - 0.5
    knob_x = w - h / 2 if on else h / 2 - 1
    return Sprite(name, w, h, [
        (lambda x, y: rounded_box(x, y, w / 2 - 0.5, cy, w / 2 - 1, h / 2 - 1, h / 2 - 1), GREEN if on else (0.35, 0.36, 0.4, 1)),
        (lambda x, y: circle(x, y, knob_x, cy, h / 2 - 5), WHITE),
    ])


def hsv_to_rgb(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    return [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]


def white_square(name, size):
    return Sprite(name, size, size, [], fill=lambda u, v: WHITE)


def hud_sprites():
    return [
        white_square("white", 8),
        button_sprite("button", (96, 96), DARK, EDGE),
        button_sprite("button_pressed", (96, 96), (0.30, 0.32, 0.36, 0.95), ACCENT),
        arrow("arrow_left", 112, "left"),
        arrow("arrow_right", 112, "right"),
        pedal("pedal_gas", 96, 160, GREEN),
        pedal("pedal_brake", 112, 112, RED),
        icon_on_disc("handbrake", 80, handbrake_icon),
        icon_on_disc("icon_camera", 80, camera_icon),
        icon_on_disc("icon_reset", 80, reset_icon),
        icon_on_disc("icon_repair", 80, repair_icon),
        icon_on_disc("icon_pause", 80, pause_icon),
        steering_wheel(200),
        rev_gauge(160, False),
        rev_gauge(160, True),
        toggle_sprite("toggle_off", False),
        toggle_sprite("toggle_on", True),
    ]


def menu_sprites():
    return [
        white_square("white", 8),
        button_sprite("panel", (96, 96), (0.08, 0.09, 0.12, 0.92), (0.35, 0.38, 0.45, 1), radius=18),
        button_sprite("panel_light", (96, 96), (0.92, 0.93, 0.95, 1), (0.75, 0.77, 0.8, 1), radius=18),
        button_sprite("button", (96, 64), (0.20, 0.45, 0.85, 1), (0.60, 0.75, 1.0, 1)),
        button_sprite("button_pressed", (96, 64), (0.12, 0.30, 0.62, 1), (0.45, 0.60, 0.9, 1)),
        button_sprite("button_grey", (96, 64), (0.32, 0.34, 0.38, 1), (0.6, 0.62, 0.66, 1)),
        toggle_sprite("toggle_off", False),
        toggle_sprite("toggle_on", True),
        check_mark(48),
        Sprite("slider_track", 64, 16, [(lambda x, y: rounded_box(x, y, 31.5, 7.5, 31, 7, 7), (0.3, 0.32, 0.36, 1))], border=[8, 0, 8, 0]),
        Sprite("slider_fill", 64, 16, [(lambda x, y: rounded_box(x, y, 31.5, 7.5, 31, 7, 7), ACCENT)], border=[8, 0, 8, 0]),
        Sprite("slider_thumb", 40, 40, round_button("slider_thumb", 40, WHITE, (0.5, 0.5, 0.55, 1))),
        Sprite("hue_bar", 16, 256, [], fill=lambda u, v: hsv_to_rgb(1.0 - v if v < 1.0 else 0.0, 1, 1) + (1,)),
        Sprite("gradient_saturation", 64, 64, [], fill=lambda u, v: (1, 1, 1, 1 - u)),
        Sprite("gradient_value", 64, 64, [], fill=lambda u, v: (0, 0, 0, v)),
        Sprite("marker_ring", 24, 24, [(lambda x, y: ring(x, y, 11.5, 11.5, 8, 4), WHITE), (lambda x, y: ring(x, y, 11.5, 11.5, 8, 1.5), (0, 0, 0, 1))]),
        icon_on_disc("icon_settings", 72, gear_icon),
        icon_on_disc("icon_sound", 72, sound_icon),
        icon_on_disc("icon_close", 72, close_icon),
        icon_on_disc("icon_back", 72, back_icon),
        icon_on_disc("icon_play", 72, play_icon),
        arrow("arrow_left", 72, "left"),
        arrow("arrow_right", 72, "right"),
    ]

# ----- promotion banners (the Promo atlas): one scene per promoted title and look -----

def promo_banner(name, sky, ground, disc, car, trees=None, w=240, h=120):
    """A rounded banner: sky, a sun or moon, optional trees, the road and a car on it."""
    cx, cy = w / 2 - 0.5, h / 2 - 0.5
    frame = lambda x, y: rounded_box(x, y, cx, cy, w / 2 - 1, h / 2 - 1, 14)
    inside = lambda f: (lambda x, y: max(f(x, y), frame(x, y)))
    layers = [(frame, sky)]
    layers.append((inside(lambda x, y: circle(x, y, w * 0.78, h * 0.30, h * 0.16)), disc))
    for tx in (trees or []):
        layers.append((inside(lambda x, y, tx=tx: polygon(x, y, [(tx, h * 0.25), (tx - 16, h * 0.66), (tx + 16, h * 0.66)])), trees_colour(ground)))
    layers.append((inside(lambda x, y: (h * 0.64) - y), ground))
    layers.append((inside(lambda x, y: max((h * 0.74) - y, y - h * 0.90)), (0.22, 0.23, 0.26, 1)))
    layers.append((inside(lambda x, y: max(abs(y - h * 0.82) - 1.5, abs(((x + 6) % 28) - 10) - 7)), (0.95, 0.95, 0.85, 1)))
    body = lambda x, y: rounded_box(x, y, w * 0.36, h * 0.66, 42, 11, 8)
    cabin = lambda x, y: rounded_box(x, y, w * 0.34, h * 0.53, 24, 10, 8)
    layers.append((inside(lambda x, y: min(body(x, y), cabin(x, y))), car))
    layers.append((inside(lambda x, y: rounded_box(x, y, w * 0.34, h * 0.53, 19, 6, 5)), (0.75, 0.88, 0.98, 1)))
    for wx in (w * 0.36 - 25, w * 0.36 + 25):
        layers.append((inside(lambda x, y, wx=wx: circle(x, y, wx, h * 0.76, 8)), (0.08, 0.08, 0.09, 1)))
        layers.append((inside(lambda x, y, wx=wx: circle(x, y, wx, h * 0.76, 3.5)), (0.7, 0.7, 0.72, 1)))
    layers.append((lambda x, y: max(frame(x, y) + 3, -frame(x, y) - 0.0), (1, 1, 1, 0.9)))
    return Sprite(name, w, h, layers)


def trees_colour(ground):
    return (ground[0] * 0.55, ground[1] * 0.75, ground[2] * 0.55, 1)


def promo_sprites():
    return [
        white_square("white", 8),
        promo_banner("promo_city_day", (0.45, 0.70, 0.95, 1), (0.55, 0.57, 0.60, 1), (1.0, 0.90, 0.35, 1), (0.90, 0.20, 0.18, 1)),
        promo_banner("promo_city_night", (0.07, 0.09, 0.22, 1), (0.25, 0.26, 0.30, 1), (0.92, 0.93, 0.98, 1), (0.95, 0.75, 0.15, 1)),
        promo_banner("promo_forest", (0.55, 0.80, 0.95, 1), (0.30, 0.62, 0.25, 1), (1.0, 0.92, 0.40, 1), (0.15, 0.45, 0.85, 1), trees=[40, 150, 205]),
        promo_banner("promo_forest_dusk", (0.95, 0.55, 0.35, 1), (0.25, 0.45, 0.20, 1), (1.0, 0.80, 0.30, 1), (0.95, 0.95, 0.95, 1), trees=[30, 140, 215]),
        promo_banner("promo_truck", (0.60, 0.78, 0.90, 1), (0.80, 0.68, 0.45, 1), (1.0, 0.95, 0.55, 1), (0.95, 0.55, 0.10, 1)),
        promo_banner("promo_circuit", (0.30, 0.32, 0.40, 1), (0.20, 0.55, 0.30, 1), (0.95, 0.30, 0.25, 1), (0.98, 0.85, 0.10, 1)),
    ]

# ----- packing and writing -----

def pack(sprites, size):
    """Shelf packing, tallest first; returns {name: (x, y)} in image pixels, top-left origin."""
    order = sorted(sprites, key=lambda s: (-s.height, s.name))
    places, x, y, shelf = {}, PADDING, PADDING, 0
    for s in order:
        if x + s.width + PADDING > size:
            x, y, shelf = PADDING, y + shelf + PADDING, 0
        if y + s.height + PADDING > size:
            raise SystemExit("atlas full: give it a larger size")
        places[s.name] = (x, y)
        x += s.width + PADDING
        shelf = max(shelf, s.height)
    return places


def render(sprites, places, size):
    pixels = bytearray(size * size * 4)
    for s in sprites:
        ox, oy = places[s.name]
        for py in range(s.height):
            row = ((oy + py) * size + ox) * 4
            for px in range(s.width):
                r, g, b, a = s.pixel(px + 0.5 if not s.fill else px, py + 0.5 if not s.fill else py)
                i = row + px * 4
                pixels[i:i + 4] = bytes(int(round(max(0.0, min(1.0, c)) * 255)) for c in (r, g, b, a))
        extrude(pixels, size, ox, oy, s.width, s.height)
    return pixels


def extrude(pixels, size, ox, oy, w, h):
    """Copies a sprite's edge texels one texel out into its padding, so that filtering at its
    edges never blends in the transparent padding (a small square stretched over the screen
    would otherwise fade out over half a stretched texel)."""
    def copy(sx, sy, dx, dy):
        if 0 <= dx < size and 0 <= dy < size:
            si, di = (sy * size + sx) * 4, (dy * size + dx) * 4
            pixels[di:di + 4] = pixels[si:si + 4]
    for px in range(w):
        copy(ox + px, oy, ox + px, oy - 1)
        copy(ox + px, oy + h - 1, ox + px, oy + h)
    for py in range(-1, h + 1):
        sy = min(max(py, 0), h - 1)
        copy(ox, oy + sy, ox - 1, oy + py)
        copy(ox + w - 1, oy + sy, ox + w, oy + py)


def png_bytes(pixels, width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)  # filter: none
        raw.extend(pixels[y * stride:(y + 1) * stride])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")


def atlas_files(name, sprites, size):
    places = pack(sprites, size)
    image = png_bytes(render(sprites, places, size), size, size)
    entries = []
    for s in sprites:
        entry = {"name": s.name, "rect": [places[s.name][0], places[s.name][1], s.width, s.height]}
        if s.border:
            entry["border"] = s.border
        entries.append(entry)
    doc = {"image": name + ".png", "width": size, "height": size,
           "generator": "tools/ui/make_atlases.py", "sprites": entries}
    text = json.dumps(doc, indent=1) + "\n"
    return {name + ".png": image, name + ".json": text.encode("utf-8")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "ui"))
    parser.add_argument("--check", action="store_true", help="compare with the files in --out instead of writing")
    args = parser.parse_args()
    files = {}
    files.update(atlas_files("Hud", hud_sprites(), 1024))
    files.update(atlas_files("Menu", menu_sprites(), 512))
    files.update(atlas_files("Promo", promo_sprites(), 512))
    stale = []
    for name, data in sorted(files.items()):
        path = os.path.join(args.out, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("out of date (re-run tools/ui/make_atlases.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
