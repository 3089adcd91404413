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


def cone(mesh, sub, cx, y0, cz, radius, height, sides, phase=0.0, bottom=True):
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
    if not bottom:
        return
    # The underside, so that a canopy seen from below (on a slope) is closed.
    centre = mesh.vertex((cx, y0, cz), (0.0, -1.0, 0.0), (0.5, 0.5))
    for k in range(sides):
        mesh.tri(sub, centre, idx[k], idx[(k + 1) % sides], (0.0, -1.0, 0.0))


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


def _icosphere(level):
    """Unit sphere: (vertices, triangles) of an icosahedron split `level` times."""
    t = (1.0 + 5 ** 0.5) / 2.0
    verts = [m.normalize(v) for v in ((-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
                                      (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1))]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
             (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5), (2, 4, 11),
             (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(level):
        mid = {}

        def middle(a, b):
            key = (min(a, b), max(a, b))
            if key not in mid:
                verts.append(m.normalize(m.mul(m.add(verts[a], verts[b]), 0.5)))
                mid[key] = len(verts) - 1
            return mid[key]

        out = []
        for a, b, c in faces:
            ab, bc, ca = middle(a, b), middle(b, c), middle(c, a)
            out += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = out
    return verts, faces


_SPHERES = {level: _icosphere(level) for level in (0, 1)}


def blob(mesh, sub, centre, radii, level=1, seed=0):
    """A lumpy ellipsoid of smooth normals: a tree's canopy. Its vertices are shaded darker towards
    the bottom (per-vertex colour), as leaves are in their own shadow, and pushed in or out a
    little so that no two canopies are the same sphere."""
    verts, faces = _SPHERES[level]
    rx, ry, rz = radii
    idx = []
    for k, v in enumerate(verts):
        bump = 1.0 + 0.16 * (m.hash01(k, seed, 5) - 0.5)
        p = (centre[0] + v[0] * rx * bump, centre[1] + v[1] * ry * bump, centre[2] + v[2] * rz * bump)
        n = m.normalize((v[0] / rx, v[1] / ry, v[2] / rz))
        shade = 0.62 + 0.38 * (v[1] * 0.5 + 0.5)
        idx.append(mesh.vertex(p, n, (0.0, 0.0), (shade, shade, shade)))
    for a, b, c in faces:
        pa = mesh.positions[idx[a]]
        out = m.sub(pa, centre)
        mesh.tri(sub, idx[a], idx[b], idx[c], out)


def round_tree(mesh, collision, x, y, z, height, leaves="Leaves"):
    """A broadleaf tree: a trunk under a rounded crown of one large and two small lumps."""
    prism(mesh, "Bark", x, y - 0.2, z, 0.2, height * 0.55 + 0.2, 5, top=False)
    seed = int(abs(x) * 131 + abs(z) * 17)
    r = height * 0.3
    cy = y + height * 0.64
    blob(mesh, leaves, (x, cy, z), (r, height * 0.3, r), 1, seed)
    for k in range(2):
        a = 2.0 * math.pi * (m.hash01(seed, k, 9) + k * 0.5)
        off = r * 0.6
        blob(mesh, leaves, (x + math.sin(a) * off, cy - height * 0.08, z + math.cos(a) * off),
             (r * 0.6, height * 0.19, r * 0.6), 0, seed + k + 1)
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


def tube(mesh, sub, points, radius, sides=6):
    """A bent pipe through `points` (3D), round in section (smooth normals), open at its ends."""
    rings = []
    for i, p in enumerate(points):
        a = points[max(i - 1, 0)]
        b = points[min(i + 1, len(points) - 1)]
        d = m.normalize(m.sub(b, a))
        side = m.normalize(m.cross(d, (0.0, 1.0, 0.0))) if abs(d[1]) < 0.99 else (1.0, 0.0, 0.0)
        up = m.cross(side, d)
        ring_idx = []
        for k in range(sides):
            ang = 2 * math.pi * k / sides
            n = m.add(m.mul(side, math.cos(ang)), m.mul(up, math.sin(ang)))
            ring_idx.append(mesh.vertex(m.add(p, m.mul(n, radius)), n))
        rings.append(ring_idx)
    for r0, r1 in zip(rings, rings[1:]):
        for k in range(sides):
            k2 = (k + 1) % sides
            out = m.add(mesh.normals[r0[k]], mesh.normals[r0[k2]])
            mesh.tri(sub, r0[k], r1[k], r0[k2], out)
            mesh.tri(sub, r0[k2], r1[k], r1[k2], out)


def tapered(mesh, sub, x, y0, z, r0, r1, height, sides):
    """An upright pole narrowing from r0 at its foot to r1 at its top, with smooth sides."""
    low = ring(x, y0, z, r0, sides)
    high = ring(x, y0 + height, z, r1, sides)
    slope = (r0 - r1) / height
    il, ih = [], []
    for p, q in zip(low, high):
        n = m.normalize((p[0] - x, slope, p[2] - z))
        il.append(mesh.vertex(p, n))
        ih.append(mesh.vertex(q, n))
    for k in range(sides):
        k2 = (k + 1) % sides
        out = m.normalize((low[k][0] + low[k2][0] - 2 * x, 0.0, low[k][2] + low[k2][2] - 2 * z))
        mesh.tri(sub, il[k], ih[k], il[k2], out)
        mesh.tri(sub, il[k2], ih[k], ih[k2], out)


# A street lamp in its own frame: the pole stands at the origin, the arm reaches along +z over the
# road, the lamp head hangs at its end with its glass facing down.
LAMP_HEIGHT = 7.6
LAMP_REACH = 1.9
LAMP_POLE_RADIUS = 0.14  # the foot's; the collider is a box this wide


def street_lamp_mesh(mesh_cls):
    mesh = mesh_cls("StreetLamp", ["Pole", "Glass"], precision=3)
    prism(mesh, "Pole", 0.0, -0.05, 0.0, LAMP_POLE_RADIUS, 0.65, 8)  # the foot
    tapered(mesh, "Pole", 0.0, 0.6, 0.0, 0.085, 0.06, LAMP_HEIGHT - 0.6, 8)
    h = LAMP_HEIGHT
    # The arm bends out from the top of the pole and runs level to the head.
    tube(mesh, "Pole", [(0.0, h - 0.3, 0.0), (0.0, h + 0.05, 0.12), (0.0, h + 0.22, 0.45), (0.0, h + 0.28, 0.9),
                        (0.0, h + 0.28, LAMP_REACH - 0.3)], 0.05, 6)
    # The head: a flat luminaire, wider than the arm, with a glowing glass underneath.
    hz, hy = LAMP_REACH, h + 0.26
    mesh.box("Pole", "Pole", (0.0, hy, hz), (0.32, 0.12, 0.75))
    mesh.face("Glass", [(-0.13, hy - 0.065, hz - 0.32), (0.13, hy - 0.065, hz - 0.32), (0.13, hy - 0.065, hz + 0.32),
                        (-0.13, hy - 0.065, hz + 0.32)], (0.0, -1.0, 0.0))
    return mesh


def lamp(mesh, collision, x, y, z):
    """A park lantern: a slim pole with a six-sided glass lantern under a cap."""
    prism(mesh, "Metal", x, y - 0.05, z, 0.1, 0.45, 6)
    tapered(mesh, "Metal", x, y + 0.4, z, 0.06, 0.045, 3.3, 6)
    prism(mesh, "Metal", x, y + 3.7, z, 0.14, 0.06, 6)
    prism(mesh, "Lamp", x, y + 3.76, z, 0.16, 0.42, 6, top=False)
    cone(mesh, "Metal", x, y + 4.18, z, 0.24, 0.22, 6)
    if collision is not None:
        collision.box((x, y + 2.0, z), (0.2, 4.0, 0.2))
