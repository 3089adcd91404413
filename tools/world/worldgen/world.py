"""The persistent world scene's geometry: the walls around the cities and the world's edge (with
gaps at the gates), and the far ground beyond."""

from . import layout as L
from . import roads as R
from .mesh import Collision, Mesh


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


def walls(graph):
    mesh = Mesh("World_Walls", ["Stone"])
    collision = Collision()
    gaps = _gaps(graph)
    bottom = L.FOREST_BASE_Y - 2.5
    top = L.FOREST_BASE_Y + L.WALL_HEIGHT
    t = L.WALL_THICKNESS
    for (ax, az), (bx, bz) in wall_lines():
        horizontal = az == bz
        lo, hi = (min(ax, bx), max(ax, bx)) if horizontal else (min(az, bz), max(az, bz))
        cuts = []
        for pos, _, half in gaps:
            on_line = abs(pos[2] - az) < 0.01 if horizontal else abs(pos[0] - ax) < 0.01
            c = pos[0] if horizontal else pos[2]
            if on_line and lo <= c <= hi:
                cuts.append((c - half, c + half))
        pieces = []
        start = lo - t / 2
        for c0, c1 in sorted(cuts):
            pieces.append((start, c0))
            start = c1
        pieces.append((start, hi + t / 2))
        for p0, p1 in pieces:
            if p1 - p0 < 0.1:
                continue
            mid = (p0 + p1) / 2
            if horizontal:
                centre, size = (mid, (top + bottom) / 2, az), (p1 - p0, top - bottom, t)
            else:
                centre, size = (ax, (top + bottom) / 2, mid), (t, top - bottom, p1 - p0)
            mesh.box("Stone", "Stone", centre, size, uv_scale=2.0)
            collision.box(centre, size)
        # Gate posts either side of each gap.
        for c0, c1 in cuts:
            for c in (c0, c1):
                centre = (c, top + 0.4, az) if horizontal else (ax, top + 0.4, c)
                mesh.box("Stone", "Stone", centre, (1.2, 0.8, 1.2), uv_scale=2.0)
    return mesh, collision


def far_ground():
    mesh = Mesh("World_FarGround", ["Ground"])
    y = -1.5
    x0, z0, x1, z1 = -3200.0, -2700.0, 2600.0, 3400.0
    corners = [(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)]
    mesh.face("Ground", corners, (0.0, 1.0, 0.0), [(p[0] / 50.0, p[2] / 50.0) for p in corners])
    return mesh
