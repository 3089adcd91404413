"""Shapes shared by the zones: trees, benches, lamp posts, a fountain, car parts. Each adds itself
to a mesh (visual) and optionally to collision data."""

import math

from . import mathutil as m


def ring(cx, y, cz, radius, sides, phase=0.0):
    return [(cx + radius * math.sin(phase + 2 * math.pi * k / sides), y, cz + radius * math.cos(phase + 2 * math.pi * k / sides))
            for k in range(sides)]


def prism(mesh, sub, cx, y0, cz, radius, height, sides, top=True):
    """An upright prism with smooth sides (shared normals) and a flat top."""
    low = ring(cx, y0, cz, radius, sides)
    high = ring(cx, y0 + height, cz, radius, sides)
    il, ih = [], []
    for p, q in zip(low, high):
        n = m.normalize((p[0] - cx, 0.0, p[2] - cz))
        il.append(mesh.vertex(p, n, (0.0, 0.0)))
        ih.append(mesh.vertex(q, n, (0.0, 1.0)))
    for k in range(sides):
        k2 = (k + 1) % sides
        out = m.normalize((low[k][0] + low[k2][0] - 2 * cx, 0.0, low[k][2] + low[k2][2] - 2 * cz))
        mesh.tri(sub, il[k], ih[k], il[k2], out)
        mesh.tri(sub, il[k2], ih[k], ih[k2], out)
    if top:
        mesh.face(sub, high, (0.0, 1.0, 0.0))


def cone(mesh, sub, cx, y0, cz, radius, height, sides, phase=0.0):
    """A cone standing on its base ring; the apex is shared, the sides smooth."""
    base = ring(cx, y0, cz, radius, sides, phase)
    slope = radius / height
    idx = []
    for p in base:
        d = m.normalize((p[0] - cx, 0.0, p[2] - cz))
        idx.append(mesh.vertex(p, m.normalize((d[0], slope, d[2])), (0.0, 0.0)))
    apex = mesh.vertex((cx, y0 + height, cz), (0.0, 1.0, 0.0), (0.5, 1.0))
    for k in range(sides):
        k2 = (k + 1) % sides
        out = m.normalize((base[k][0] + base[k2][0] - 2 * cx, slope * 2, base[k][2] + base[k2][2] - 2 * cz))
        mesh.tri(sub, idx[k], apex, idx[k2], out)
    # The underside, so that a canopy seen from below (on a slope) is closed.
    centre = mesh.vertex((cx, y0, cz), (0.0, -1.0, 0.0), (0.5, 0.5))
    for k in range(sides):
        mesh.tri(sub, centre, idx[k], idx[(k + 1) % sides], (0.0, -1.0, 0.0))


def bipyramid(mesh, sub, cx, y0, cz, radius, height, sides):
    """A round-ish canopy: two cones base to base."""
    mid = y0 + height * 0.45
    base = ring(cx, mid, cz, radius, sides)
    idx = [mesh.vertex(p, None) for p in base]
    top = mesh.vertex((cx, y0 + height, cz), (0.0, 1.0, 0.0))
    bottom = mesh.vertex((cx, y0, cz), (0.0, -1.0, 0.0))
    for k in range(sides):
        k2 = (k + 1) % sides
        out = m.normalize((base[k][0] + base[k2][0] - 2 * cx, 0.0, base[k][2] + base[k2][2] - 2 * cz))
        mesh.tri(sub, idx[k], top, idx[k2], m.add(out, (0.0, 0.7, 0.0)))
        mesh.tri(sub, idx[k], idx[k2], bottom, m.add(out, (0.0, -0.7, 0.0)))


def conifer(mesh, collision, x, y, z, height, rng):
    """A fir: a trunk and two stacked cones. Its trunk collides."""
    trunk_h = height * 0.3
    prism(mesh, "Bark", x, y - 0.3, z, 0.22 + height * 0.01, trunk_h + 0.3, 5, top=False)
    r = height * 0.28
    cone(mesh, "Leaves", x, y + trunk_h, z, r, height * 0.5, 7, rng.uniform(0, 1))
    cone(mesh, "Leaves", x, y + height * 0.5, z, r * 0.7, height * 0.5, 7, rng.uniform(0, 1))
    if collision is not None:
        collision.box((x, y + 1.5, z), (0.5, 4.0, 0.5))
    return r, trunk_h, height


def round_tree(mesh, collision, x, y, z, height, leaves="Leaves"):
    prism(mesh, "Bark", x, y - 0.2, z, 0.2, height * 0.45 + 0.2, 5, top=False)
    bipyramid(mesh, leaves, x, y + height * 0.35, z, height * 0.33, height * 0.65, 7)
    if collision is not None:
        collision.box((x, y + 1.5, z), (0.45, 3.0, 0.45))


def bench(mesh, collision, x, y, z, heading):
    seat = (x, y + 0.45, z)
    mesh.box("Wood", "Wood", seat, (1.8, 0.08, 0.45), heading)
    r = math.radians(heading)
    back_off = (math.sin(r) * -0.22, 0.0, math.cos(r) * -0.22)
    mesh.box("Wood", "Wood", m.add((x, y + 0.75, z), back_off), (1.8, 0.45, 0.06), heading)
    for side in (-0.8, 0.8):
        off = (math.cos(r) * side, 0.0, -math.sin(r) * side)
        mesh.box("Metal", "Metal", m.add((x, y + 0.22, z), off), (0.06, 0.45, 0.45), heading)
    if collision is not None:
        collision.box((x, y + 0.5, z), (1.8, 1.0, 0.5), heading)


def lamp(mesh, collision, x, y, z):
    mesh.box("Metal", "Metal", (x, y + 2.0, z), (0.14, 4.0, 0.14))
    mesh.box("Lamp", "Lamp", (x, y + 4.1, z), (0.4, 0.25, 0.4), bottom=True)
    if collision is not None:
        collision.box((x, y + 2.0, z), (0.2, 4.0, 0.2))
