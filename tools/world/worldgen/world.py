"""The persistent world scene's geometry: the walls around the cities and the world's edge (with
gaps at the gates), and the far ground beyond.

A wall is drawn as what a player expects there: between a city and the forest a clipped hedge on
a stone footing, with stone posts at the gates; on the world's edge a post-and-rail fence, with
fir woods and then hills rising beyond it on the far ground. Both collide as the same solid wall
(the collider is the wall's box, a little higher than what is drawn), so a car stays in the world
and crosses between zones only through the gates."""

import math
import random

from . import layout as L
from . import mathutil as m
from . import props
from . import roads as R
from .mesh import Collision, Mesh

HEDGE_WIDTH = 1.2
HEDGE_TOP = L.FOREST_BASE_Y + 1.7
FENCE_POST_STEP = 2.5
FENCE_TOP = L.FOREST_BASE_Y + 1.3


def wall_lines():
    """Every wall as a line ((x0, z0), (x1, z1)), before the gates are cut out."""
    lines = []
    for rect in L.CITY_RECTS.values():
        x0, z0, x1, z1 = rect
        lines += [((x0, z0), (x1, z0)), ((x1, z0), (x1, z1)), ((x1, z1), (x0, z1)), ((x0, z1), (x0, z0))]
    return lines + outer_lines()


def outer_lines():
    """The world's edge where no city wall stands."""
    wx0, wz0, wx1, wz1 = L.FOREST_WEST
    gx0, gz0, gx1, gz1 = L.FOREST_GAP
    bz1 = L.CITY_RECTS["City_B"][3]
    return [((wx0, wz0), (wx1, wz0)), ((wx0, wz0), (wx0, wz1)), ((wx0, wz1), (wx1, wz1)), ((wx1, wz1), (wx1, bz1)),
            ((gx1, gz0), (gx1, gz1))]


def _gaps(graph):
    out = []
    for nid, _, pos, normal in R.gates():
        seg = next(s for s, _ in graph.nodes[nid].ends)
        out.append((pos, normal, seg.half_width + L.GATE_MARGIN))
    return out


def is_world_edge(a, b):
    """Whether the wall piece a–b (two (x, z) points) has the world's outside on one side."""
    mx, mz = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    dx, dz = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dz)
    ox, oz = -dz / n * 3.0, dx / n * 3.0
    return L.zone_at(mx + ox, mz + oz) is None or L.zone_at(mx - ox, mz - oz) is None


def wall_pieces(graph):
    """Every piece of wall between gates: ((x0, z0), (x1, z1), on_world_edge), and the gates' gaps
    as ((x, z) of each post)."""
    gaps = _gaps(graph)
    t = L.WALL_THICKNESS
    out, posts = [], []
    for (ax, az), (bx, bz) in wall_lines():
        horizontal = az == bz
        lo, hi = (min(ax, bx), max(ax, bx)) if horizontal else (min(az, bz), max(az, bz))
        cuts = []
        for pos, _, half in gaps:
            on_line = abs(pos[2] - az) < 0.01 if horizontal else abs(pos[0] - ax) < 0.01
            c = pos[0] if horizontal else pos[2]
            if on_line and lo <= c <= hi:
                cuts.append((c - half, c + half))
        # Where the world's edge begins or ends along the line (a city wall that is partly edge).
        breaks = sorted({v for r in [*L.CITY_RECTS.values(), *L.FOREST_RECTS]
                         for v in ((r[0], r[2]) if horizontal else (r[1], r[3])) if lo < v < hi})
        start = lo - t / 2
        spans = []
        for c0, c1 in sorted(cuts):
            spans.append((start, c0))
            start = c1
        spans.append((start, hi + t / 2))
        for p0, p1 in spans:
            edges = [p0] + [v for v in breaks if p0 < v < p1] + [p1]
            for q0, q1 in zip(edges, edges[1:]):
                if q1 - q0 < 0.1:
                    continue
                a, b = ((q0, az), (q1, az)) if horizontal else ((ax, q0), (ax, q1))
                out.append((a, b, is_world_edge(a, b)))
        for c0, c1 in cuts:
            for c in (c0, c1):
                posts.append((c, az) if horizontal else (ax, c))
    return out, posts


def walls(graph):
    mesh = Mesh("World_Walls", ["Stone", "Hedge", "Wood"])
    collision = Collision()
    bottom = L.FOREST_BASE_Y - 2.5
    top = L.FOREST_BASE_Y + L.WALL_HEIGHT
    t = L.WALL_THICKNESS
    pieces, posts = wall_pieces(graph)
    for a, b, edge in pieces:
        horizontal = a[1] == b[1]
        length = (b[0] - a[0]) if horizontal else (b[1] - a[1])
        mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        centre = (mid[0], (top + bottom) / 2, mid[1])
        size = (length, top - bottom, t) if horizontal else (t, top - bottom, length)
        collision.box(centre, size)
        if edge:
            _fence(mesh, a, b, horizontal)
        else:
            _hedge(mesh, mid, length, horizontal)
    # Gate posts either side of each gap.
    for x, z in posts:
        mesh.box("Stone", "Stone", (x, L.FOREST_BASE_Y + 0.6, z), (1.2, 2.4, 1.2), uv_scale=2.0)
        mesh.box("Stone", "Stone", (x, L.FOREST_BASE_Y + 1.9, z), (1.4, 0.2, 1.4), uv_scale=2.0)
    return mesh, collision


def _hedge(mesh, mid, length, horizontal):
    """A clipped hedge on a low stone footing, the length of the wall piece."""
    y0 = L.FOREST_BASE_Y - 0.3
    foot = 0.35
    w = HEDGE_WIDTH
    footing = (length, foot, w + 0.1) if horizontal else (w + 0.1, foot, length)
    mesh.box("Stone", "Stone", (mid[0], y0 + foot / 2, mid[1]), footing, uv_scale=2.0)
    h = HEDGE_TOP - (y0 + foot)
    size = (length - 0.2, h, w) if horizontal else (w, h, length - 0.2)
    mesh.box("Hedge", "Hedge", (mid[0], y0 + foot + h / 2, mid[1]), size, uv_scale=2.0)


def _fence(mesh, a, b, horizontal):
    """A post-and-rail fence from a to b: square posts every 2.5 m, three rails."""
    length = (b[0] - a[0]) if horizontal else (b[1] - a[1])
    n = max(1, int(round(length / FENCE_POST_STEP)))
    y0 = L.FOREST_BASE_Y - 0.2
    h = FENCE_TOP - y0
    for k in range(n + 1):
        c = k / n
        x, z = a[0] + (b[0] - a[0]) * c, a[1] + (b[1] - a[1]) * c
        mesh.box("Wood", "Wood", (x, y0 + h / 2, z), (0.14, h, 0.14), uv_scale=1.0)
    for ry in (0.45, 0.85, 1.25):
        y = L.FOREST_BASE_Y + ry
        mid = ((a[0] + b[0]) / 2, y, (a[1] + b[1]) / 2)
        size = (length, 0.12, 0.05) if horizontal else (0.05, 0.12, length)
        mesh.box("Wood", "Wood", mid, size, bottom=True, uv_scale=1.0)


FAR_CELL = 40.0
FAR_BOUNDS = (-1640.0, -1000.0, 1040.0, 1640.0)
FAR_OUTER = (-3200.0, -2700.0, 2600.0, 3400.0)  # the flat ground beyond, out to the fog
FAR_LEVEL = L.FOREST_BASE_Y - 0.1  # just under the world's edge, so the ground runs on past the fence
FAR_Y = -3.0  # under the zones: the forest's hollows reach down to about −1.9 m


def world_distance(x, z):
    """Distance from (x, z) to the nearest ground of the world; 0 on it."""
    return min(m.rect_distance(x, z, r) for r in [*L.CITY_RECTS.values(), *L.FOREST_RECTS])


def far_height(x, z):
    """The far ground's height: 1.5 m under the zones, level with the world's edge just outside
    it, then hills rising over the first few hundred metres and falling away again towards the
    flat ground out in the fog."""
    d = world_distance(x, z)
    if d <= 0.0:
        return FAR_Y
    if d < 2.0:
        return FAR_Y + (FAR_LEVEL - FAR_Y) * d / 2.0
    x0, z0, x1, z1 = FAR_BOUNDS
    out = min(x - x0, x1 - x, z - z0, z1 - z)  # metres to the edge of the hills
    rise = m.smoothstep((d - 40.0) / 280.0) * m.smoothstep(out / 160.0)
    hills = 34.0 + 26.0 * m.value_noise(x, z, 260.0, 31) + 9.0 * m.value_noise(x, z, 70.0, 32)
    return FAR_LEVEL + (FAR_Y - FAR_LEVEL) * (1.0 - m.smoothstep(out / 60.0)) + rise * hills


def _far_lines(lo, hi, marks):
    v = [lo + FAR_CELL * k for k in range(int((hi - lo) / FAR_CELL) + 1)]
    for c in marks:
        v += [c - 2.0, c, c + 2.0]
    return sorted({round(c, 3) for c in v if lo <= c <= hi})


def far_ground(rng_seed=17):
    """The ground beyond the world (visual only: a car that leaves the world falls through it and
    is rescued). Its grid lines run along the world's outline, so that no triangle reaches from
    under a zone to the hills outside."""
    mesh = Mesh("World_FarGround", ["Ground", "Trees"])
    rects = [*L.CITY_RECTS.values(), *L.FOREST_RECTS]
    xs = _far_lines(FAR_BOUNDS[0], FAR_BOUNDS[2], {r[0] for r in rects} | {r[2] for r in rects})
    zs = _far_lines(FAR_BOUNDS[1], FAR_BOUNDS[3], {r[1] for r in rects} | {r[3] for r in rects})
    heights = [[far_height(x, z) for x in xs] for z in zs]
    idx = []
    for j, z in enumerate(zs):
        row = []
        for i, x in enumerate(xs):
            row.append(mesh.vertex((x, heights[j][i], z), None, (x / 50.0, z / 50.0)))
        idx.append(row)
    up = (0.0, 1.0, 0.0)
    for j in range(len(zs) - 1):
        for i in range(len(xs) - 1):
            a, b, c, d = idx[j][i], idx[j][i + 1], idx[j + 1][i], idx[j + 1][i + 1]
            mesh.tri("Ground", a, b, c, up)
            mesh.tri("Ground", b, d, c, up)
    # The flat ground beyond the hills, out to where the fog hides everything, in four strips.
    bx0, bz0, bx1, bz1 = FAR_BOUNDS
    ox0, oz0, ox1, oz1 = FAR_OUTER
    for x0, z0, x1, z1 in ((ox0, oz0, ox1, bz0), (ox0, bz1, ox1, oz1), (ox0, bz0, bx0, bz1), (bx1, bz0, ox1, bz1)):
        corners = [(x0, FAR_Y, z0), (x1, FAR_Y, z0), (x1, FAR_Y, z1), (x0, FAR_Y, z1)]
        mesh.face("Ground", corners, up, [(p[0] / 50.0, p[2] / 50.0) for p in corners])
    # Fir woods outside the fence: cheap cones, thick near the edge and thinning up the hills.
    rng = random.Random(rng_seed)
    step = 11.0
    for j in range(int((bz1 - bz0) / step)):
        for i in range(int((bx1 - bx0) / step)):
            x = bx0 + (i + rng.random()) * step
            z = bz0 + (j + rng.random()) * step
            d = world_distance(x, z)
            if d < 6.0 or d > 420.0 or rng.random() > 0.85 - d / 600.0:
                continue
            y = far_height(x, z)
            h = rng.uniform(9.0, 16.0)
            props.cone(mesh, "Trees", x, y - 0.3, z, h * 0.3, h, 5, rng.random(), bottom=False)
    return mesh
