"""The forest's trees: firs in clusters over the hills, kept off the roads and away from the
walls, in chunks of a few hundred per mesh; each trunk collides. The level-of-detail model gets
one pyramid per tree that fits inside its real canopy."""

import math
import random

from . import layout as L
from . import mathutil as m
from . import props
from . import terrain as T
from .mesh import Collision, Mesh

CELL = 9.0  # one candidate tree per cell
ROAD_CLEARANCE = 5.5  # beyond the road's edge
WALL_CLEARANCE = 5.0
CHUNK = 200.0  # metres per mesh chunk along x and z


class RoadIndex:
    """Centre points of all roads, bucketed for nearest-distance checks."""

    def __init__(self, graph, cell=12.0):
        self.cell = cell
        self.buckets = {}
        for seg in graph.segments:
            n = max(1, int(math.ceil(seg.length / 2.0)))
            for k in range(n + 1):
                p, _ = seg.point_at(seg.length * k / n)
                key = (int(math.floor(p[0] / cell)), int(math.floor(p[2] / cell)))
                self.buckets.setdefault(key, []).append((p[0], p[2], seg.half_width))

    def clearance(self, x, z, reach=2):
        """Distance from (x, z) to the nearest road edge, capped at about reach · cell."""
        ix, iz = int(math.floor(x / self.cell)), int(math.floor(z / self.cell))
        best = reach * self.cell
        for dx in range(-reach, reach + 1):
            for dz in range(-reach, reach + 1):
                for px, pz, hw in self.buckets.get((ix + dx, iz + dz), ()):
                    d = math.hypot(px - x, pz - z) - hw
                    if d < best:
                        best = d
        return best


def place_trees(graph, grids, walls, seed=7):
    rng = random.Random(seed)
    index = RoadIndex(graph)
    trees = []
    for rect in L.FOREST_RECTS:
        x0, z0, x1, z1 = rect
        nx, nz = int((x1 - x0) / CELL), int((z1 - z0) / CELL)
        for j in range(nz):
            for i in range(nx):
                x = x0 + (i + rng.random()) * CELL
                z = z0 + (j + rng.random()) * CELL
                density = 0.5 + 0.45 * m.value_noise(x, z, 90.0, 3) + 0.15 * m.value_noise(x, z, 25.0, 4)
                if rect is L.FOREST_GAP:
                    density -= 0.15
                if rng.random() > density:
                    continue
                if index.clearance(x, z) < ROAD_CLEARANCE:
                    continue
                if min(m.segment_distance(x, z, a, b) for a, b in walls) < WALL_CLEARANCE:
                    continue
                y = T.ground_height(grids, x, z)
                if y is None:
                    continue
                trees.append((x, y, z, rng.uniform(7.0, 15.0), rng.random()))
    return trees


def chunk_meshes(trees):
    """Tree meshes and trunk collision, one pair per CHUNK × CHUNK square: {key: (mesh, collision)}."""
    out = {}
    for x, y, z, h, r in trees:
        key = (int(math.floor(x / CHUNK)), int(math.floor(z / CHUNK)))
        if key not in out:
            name = f"Forest_Trees_{key[0] + 10}_{key[1] + 10}"
            out[key] = (Mesh(name, ["Bark", "Leaves"]), Collision())
        mesh, collision = out[key]
        props.conifer(mesh, collision, x, y, z, h, random.Random(int(r * 1e6)))
    return out


def lod_trees(mesh, trees):
    """One four-sided pyramid per tree, inside that tree's lower cone (85 % of its radius, 90 % of
    its height, on the same base)."""
    for x, y, z, h, _ in trees:
        trunk_h = h * 0.3
        r = h * 0.28 * 0.85
        base = y + trunk_h
        top = (x, base + h * 0.5 * 0.9, z)
        corners = [(x + r, base, z), (x, base, z + r), (x - r, base, z), (x, base, z - r)]
        idx = [mesh.vertex(p, None) for p in corners]
        apex = mesh.vertex(top, (0.0, 1.0, 0.0))
        for k in range(4):
            a, b = corners[k], corners[(k + 1) % 4]
            out = m.normalize((a[0] + b[0] - 2 * x, 0.6, a[2] + b[2] - 2 * z))
            mesh.tri("Trees", idx[k], apex, idx[(k + 1) % 4], out)
