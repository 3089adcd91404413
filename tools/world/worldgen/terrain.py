"""The forest's ground: hills, flattened under and beside the roads, tapered to a common height
where the forest meets the cities and the world's edge. Sampled on 5 m grids, one per forest
rectangle, as meshes that are drawn and collided with; a coarse copy that always stays under the real
ground stands in for it in the level-of-detail model."""

import math

from . import layout as L
from . import mathutil as m
from .mesh import Mesh

SPACING = 5.0
FLAT_MARGIN = 2.5  # beyond the road's edge, the ground stays flat this far
BLEND = 30.0  # then blends into the hills over this distance
UNDER_ROAD = 0.1  # the flat ground lies this far under the road surface


class Grid:
    def __init__(self, name, rect, spacing=SPACING):
        self.name = name
        self.rect = rect
        self.spacing = spacing
        x0, z0, x1, z1 = rect
        self.nx = int(round((x1 - x0) / spacing)) + 1
        self.nz = int(round((z1 - z0) / spacing)) + 1
        self.h = [[0.0] * self.nx for _ in range(self.nz)]

    def xz(self, i, j):
        return self.rect[0] + i * self.spacing, self.rect[1] + j * self.spacing

    def height_at(self, x, z):
        """The ground's height at (x, z) on this grid's triangles (bilinear is close enough for the
        margins used with it), or None outside the grid."""
        x0, z0, _, _ = self.rect
        fx, fz = (x - x0) / self.spacing, (z - z0) / self.spacing
        i, j = int(math.floor(fx)), int(math.floor(fz))
        if i < 0 or j < 0 or i >= self.nx - 1 or j >= self.nz - 1:
            if 0 <= fx <= self.nx - 1 and 0 <= fz <= self.nz - 1:
                i, j = min(i, self.nx - 2), min(j, self.nz - 2)
            else:
                return None
        tx, tz = fx - i, fz - j
        h = self.h
        if tx + tz <= 1.0:  # triangle (i, j), (i+1, j), (i, j+1)
            return h[j][i] + (h[j][i + 1] - h[j][i]) * tx + (h[j + 1][i] - h[j][i]) * tz
        return h[j + 1][i + 1] + (h[j + 1][i] - h[j + 1][i + 1]) * (1 - tx) + (h[j][i + 1] - h[j + 1][i + 1]) * (1 - tz)


def natural_height(x, z, outline):
    hills = 0.0
    for hx, hz, hh, hr in L.HILLS:
        d2 = (x - hx) ** 2 + (z - hz) ** 2
        sigma = hr / 2.0
        hills += hh * math.exp(-d2 / (2 * sigma * sigma))
    hills += 2.5 * m.value_noise(x, z, 70.0, 5) + 1.0 * m.value_noise(x, z, 23.0, 9)
    d_edge = min(m.segment_distance(x, z, a, b) for a, b in outline)
    d_city = min(m.rect_distance(x, z, r) for r in L.CITY_RECTS.values())
    taper = m.smoothstep(d_edge / 60.0) * m.smoothstep(d_city / 50.0)
    return L.FOREST_BASE_Y + max(hills, -1.5) * taper


def road_field(graph, grids, radius):
    """For each grid sample, the nearest road point within `radius` of the road's edge:
    fields[g][j][i] = (distance beyond the road's edge, road height, lowest road height within the
    flat margin) or None; where roads meet, the ground stays under the lowest of them."""
    fields = [[[None] * g.nx for _ in range(g.nz)] for g in grids]
    for seg in graph.segments:
        hw = seg.half_width
        reach = hw + radius
        n = max(1, int(math.ceil(seg.length / 1.0)))
        for k in range(n + 1):
            p, _ = seg.point_at(seg.length * k / n)
            for gi, g in enumerate(grids):
                x0, z0, x1, z1 = g.rect
                if p[0] < x0 - reach or p[0] > x1 + reach or p[2] < z0 - reach or p[2] > z1 + reach:
                    continue
                i0 = max(0, int(math.floor((p[0] - reach - x0) / g.spacing)))
                i1 = min(g.nx - 1, int(math.ceil((p[0] + reach - x0) / g.spacing)))
                j0 = max(0, int(math.floor((p[2] - reach - z0) / g.spacing)))
                j1 = min(g.nz - 1, int(math.ceil((p[2] + reach - z0) / g.spacing)))
                f = fields[gi]
                for j in range(j0, j1 + 1):
                    zz = z0 + j * g.spacing
                    row = f[j]
                    for i in range(i0, i1 + 1):
                        xx = x0 + i * g.spacing
                        d = math.hypot(xx - p[0], zz - p[2]) - hw
                        if d > radius:
                            continue
                        cur = row[i]
                        if cur is None:
                            row[i] = (d, p[1], p[1] if d <= FLAT_MARGIN + 1.0 else float("inf"))
                            continue
                        low = min(cur[2], p[1]) if d <= FLAT_MARGIN + 1.0 else cur[2]
                        row[i] = (d, p[1], low) if d < cur[0] else (cur[0], cur[1], low)
    return fields


def build(graph, outline):
    grids = [Grid("Forest_Terrain_West", L.FOREST_WEST), Grid("Forest_Terrain_Gap", L.FOREST_GAP)]
    fields = road_field(graph, grids, FLAT_MARGIN + BLEND)
    for g, f in zip(grids, fields):
        for j in range(g.nz):
            for i in range(g.nx):
                x, z = g.xz(i, j)
                h = natural_height(x, z, outline)
                near = f[j][i]
                if near is not None:
                    d, y, low = near
                    flat = min(y, low) - UNDER_ROAD
                    t = m.smoothstep((d - FLAT_MARGIN) / BLEND)
                    h = flat + (h - flat) * t
                g.h[j][i] = h
    return grids


def terrain_mesh(g):
    """The grid as a mesh in the grid entity's frame (its first sample at the origin)."""
    mesh = Mesh(g.name, ["Ground"])
    s = g.spacing
    for j in range(g.nz):
        for i in range(g.nx):
            hl = g.h[j][max(i - 1, 0)]
            hr = g.h[j][min(i + 1, g.nx - 1)]
            hd = g.h[max(j - 1, 0)][i]
            hu = g.h[min(j + 1, g.nz - 1)][i]
            n = m.normalize(((hl - hr) / (2 * s), 1.0, (hd - hu) / (2 * s)))
            x, z = g.xz(i, j)
            mesh.vertex((i * s, g.h[j][i], j * s), n, (x / 10.0, z / 10.0))
    up = (0.0, 1.0, 0.0)
    for j in range(g.nz - 1):
        for i in range(g.nx - 1):
            a = j * g.nx + i
            b = a + 1
            c = a + g.nx
            d = c + 1
            mesh.tri("Ground", a, b, c, up)
            mesh.tri("Ground", b, d, c, up)
    return mesh


def lod_mesh(grids, name, submeshes, step=4, drop=0.4):
    """A coarse ground (every `step`-th sample) whose heights are the lowest of the real ground
    around each coarse sample, less `drop`: it never shows through the real ground. Its triangles
    go to submesh "Ground" of a mesh with `submeshes`."""
    mesh = Mesh(name, submeshes)
    up = (0.0, 1.0, 0.0)
    for g in grids:
        cols = list(range(0, g.nx, step))
        if cols[-1] != g.nx - 1:
            cols.append(g.nx - 1)
        rows = list(range(0, g.nz, step))
        if rows[-1] != g.nz - 1:
            rows.append(g.nz - 1)
        base = len(mesh.positions)
        for j in rows:
            for i in cols:
                lo = min(g.h[jj][ii] for jj in range(max(0, j - step), min(g.nz, j + step + 1))
                         for ii in range(max(0, i - step), min(g.nx, i + step + 1)))
                x, z = g.xz(i, j)
                mesh.vertex((x, lo - drop, z), None, (x / 40.0, z / 40.0))
        w = len(cols)
        for jj in range(len(rows) - 1):
            for ii in range(w - 1):
                a = base + jj * w + ii
                b, c = a + 1, a + w
                d = c + 1
                mesh.tri("Ground", a, b, c, up)
                mesh.tri("Ground", b, d, c, up)
    return mesh


def ground_height(grids, x, z):
    for g in grids:
        h = g.height_at(x, z)
        if h is not None:
            return h
    return None
