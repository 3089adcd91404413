"""A city zone: sidewalk blocks between the streets (their edges are the kerbs), buildings on
them, a green belt with trees between the outer streets and the city wall, and the open ground
under it all. A park block is left free for the park sub-zone."""

import random

from . import layout as L
from . import workshop as WS
from . import mathutil as m
from . import buildings as B
from . import props
from . import street as ST
from .mesh import Collision, Mesh

SIDEWALK = 3.0  # between a block's kerb and its buildings
FACADES = len(B.TEX.FACADE_STYLES)


def street_half_width(plan, z=None):
    if z is not None and z in plan.wide_z:
        return 2 * L.LANE_WIDTH
    return L.LANE_WIDTH


def blocks(plan):
    """Every block between streets: (column, row, (x0, z0, x1, z1)) of its kerb line."""
    out = []
    for a in range(len(plan.xs) - 1):
        for b in range(len(plan.zs) - 1):
            x0 = plan.xs[a] + L.LANE_WIDTH
            x1 = plan.xs[a + 1] - L.LANE_WIDTH
            z0 = plan.zs[b] + street_half_width(plan, plan.zs[b])
            z1 = plan.zs[b + 1] - street_half_width(plan, plan.zs[b + 1])
            out.append((a, b, (x0, z0, x1, z1)))
    return out


def park_rect(plan):
    for a, b, rect in blocks(plan):
        if (a, b) == plan.park:
            return rect
    return None


class City:
    def __init__(self, plan, graph):
        self.plan = plan
        self.graph = graph
        self.rng = random.Random(plan.seed)
        self.buildings = []  # (centre, size, heading, facade)
        self.trees = []  # (x, y, z, height)
        self.boards = ST.end_boards(graph, plan.zone)
        self.lamps = []

    def build(self):
        plan = self.plan
        y = plan.y
        slabs = Mesh(f"{plan.zone}_Blocks", ["Sidewalk", "Kerb", "Grass"])
        slab_collision = Collision()
        top = y + L.KERB_HEIGHT
        cx0, cz0, cx1, cz1 = plan.rect
        centre = ((cx0 + cx1) / 2, (cz0 + cz1) / 2)
        span = max(cx1 - cx0, cz1 - cz0) / 2
        for a, b, (x0, z0, x1, z1) in blocks(plan):
            is_park = (a, b) == plan.park
            size = (x1 - x0, top - (y - 0.2), z1 - z0)
            middle = ((x0 + x1) / 2, (top + y - 0.2) / 2, (z0 + z1) / 2)
            slabs.box("Kerb", "Grass" if is_park else "Sidewalk", middle, size, uv_scale=4.0)
            _kerb_stones(slabs, x0, z0, x1, z1, top)
            slab_collision.box(middle, size)
            if is_park:
                continue
            # Buildings: the block less its sidewalk, cut into lots along its longer side.
            bx0, bz0, bx1, bz1 = x0 + SIDEWALK, z0 + SIDEWALK, x1 - SIDEWALK, z1 - SIDEWALK
            along_x = (bx1 - bx0) >= (bz1 - bz0)
            cuts_long = self.rng.choice([1, 2, 2, 3])
            cuts_short = self.rng.choice([1, 2, 2])
            d = m.dist2d((middle[0], 0, middle[2]), (centre[0], 0, centre[1])) / span
            lo, hi = plan.heights
            for i in range(cuts_long):
                for k in range(cuts_short):
                    if along_x:
                        lx0 = bx0 + (bx1 - bx0) * i / cuts_long
                        lx1 = bx0 + (bx1 - bx0) * (i + 1) / cuts_long
                        lz0 = bz0 + (bz1 - bz0) * k / cuts_short
                        lz1 = bz0 + (bz1 - bz0) * (k + 1) / cuts_short
                    else:
                        lz0 = bz0 + (bz1 - bz0) * i / cuts_long
                        lz1 = bz0 + (bz1 - bz0) * (i + 1) / cuts_long
                        lx0 = bx0 + (bx1 - bx0) * k / cuts_short
                        lx1 = bx0 + (bx1 - bx0) * (k + 1) / cuts_short
                    if self.rng.random() < 0.12:
                        continue  # an empty lot: a small square
                    inset = 0.4
                    h = self.rng.uniform(lo, lo + (hi - lo) * (1.1 - 0.8 * m.clamp(d, 0, 1)))
                    h = round(h / 3.0) * 3.0 + 0.5
                    w, dz = lx1 - lx0 - 2 * inset, lz1 - lz0 - 2 * inset
                    if plan.zone == WS.ZONE and WS.reserved(lx0, lz0, lx1, lz1):
                        continue  # the workshop's lot (after the lot's draws, so the others stay as they were)
                    self.buildings.append((((lx0 + lx1) / 2, top + h / 2 - 0.05, (lz0 + lz1) / 2), (w, h, dz), 0.0,
                                           self.rng.randrange(FACADES)))
        avoid = [pos for _, _, pos, _ in L.VARIANT_SPAWNS]
        if plan.zone == WS.ZONE:
            avoid += WS.approach_points()
        self.lamps = ST.street_lamps(plan, self.graph, blocks(plan), avoid)
        self._green_belt()
        return slabs, slab_collision

    def buildings_mesh(self):
        mesh = Mesh(f"{self.plan.zone}_Buildings", B.SUBMESHES)
        collision = Collision()
        rng = random.Random(self.plan.seed + 7)
        for c, size, heading, facade in self.buildings:
            assert heading == 0.0, "city buildings stand square to the grid"
            # Low houses get a tile roof now and then; the rest are flat behind a parapet.
            pitched = size[1] <= 12.5 and rng.random() < 0.6
            B.add_building(mesh, c, size, facade, rng, pitched)
            collision.box(c, size, heading)
        return mesh, collision

    def _green_belt(self):
        plan = self.plan
        x0, z0, x1, z1 = plan.rect
        inner = (plan.xs[0] - L.LANE_WIDTH, plan.zs[0] - L.LANE_WIDTH, plan.xs[-1] + L.LANE_WIDTH,
                 plan.zs[-1] + L.LANE_WIDTH)
        tries = 0
        while len(self.trees) < 110 and tries < 4000:
            tries += 1
            x = self.rng.uniform(x0 + 4, x1 - 4)
            z = self.rng.uniform(z0 + 4, z1 - 4)
            if m.in_rect(x, z, inner, margin=2.0):
                continue
            d, _, seg = _nearest(self.graph, x, z, plan.zone)
            if seg is not None and d < seg.half_width + 4.0:
                continue
            if any((x - t[0]) ** 2 + (z - t[2]) ** 2 < 49 for t in self.trees):
                continue
            if any((x - b[2][0]) ** 2 + (z - b[2][2]) ** 2 < 5.0 ** 2 for b in self.boards):
                continue
            self.trees.append((x, plan.y - L.GROUND_BELOW_ROAD, z, self.rng.uniform(5.0, 8.5)))

    def trees_mesh(self):
        mesh = Mesh(f"{self.plan.zone}_Trees", ["Bark", "Leaves"])
        collision = Collision()
        for x, y, z, h in self.trees:
            props.round_tree(mesh, collision, x, y, z, h)
        return mesh, collision

    def lod_mesh(self):
        """Stand-ins that fit inside the real buildings, and a ground under the real one."""
        mesh = Mesh(f"LOD_{self.plan.zone}", ["Building", "Ground"])
        for c, size, heading, _ in self.buildings:
            w, h, d = size
            mesh.box("Building", "Building", (c[0], c[1] - 0.3, c[2]), (w - 0.6, h - 0.6, d - 0.6), heading)
        x0, z0, x1, z1 = self.plan.rect
        y = self.plan.y - 0.5
        mesh.face("Ground", [(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)], (0.0, 1.0, 0.0))
        return mesh


KERB_WIDTH = 0.3


def _kerb_stones(mesh, x0, z0, x1, z1, top):
    """The kerb's top: a band of light stones round the block's edge, a metre each (the texture
    holds four), a hair above the paving."""
    y = top + 0.005
    k = KERB_WIDTH
    up = (0.0, 1.0, 0.0)
    for (ax, az, bx, bz), along in (((x0, z0, x1, z0 + k), "x"), ((x0, z1 - k, x1, z1), "x"),
                                    ((x0, z0 + k, x0 + k, z1 - k), "z"), ((x1 - k, z0 + k, x1, z1 - k), "z")):
        corners = [(ax, y, az), (bx, y, az), (bx, y, bz), (ax, y, bz)]
        if along == "x":
            uvs = [(p[0] / 4.0, (p[2] - az) / 4.0) for p in corners]
        else:
            uvs = [(p[2] / 4.0, (p[0] - ax) / 4.0) for p in corners]
        mesh.face("Kerb", corners, up, uvs)


def _nearest(graph, x, z, zone):
    from .roads import nearest_on_roads
    return nearest_on_roads(graph, x, z, zone)


def ground_mesh(plan):
    x0, z0, x1, z1 = plan.rect
    y = plan.y - L.GROUND_BELOW_ROAD
    mesh = Mesh(f"{plan.zone}_Ground", ["Grass"])
    corners = [(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)]
    mesh.face("Grass", corners, (0.0, 1.0, 0.0), [(p[0] / 10.0, p[2] / 10.0) for p in corners])
    return mesh


def park_props(plan, graph):
    """The park sub-zone: paths, a fountain, benches, lamps and trees on the park block."""
    x0, z0, x1, z1 = park_rect(plan)
    y = plan.y + L.KERB_HEIGHT
    rng = random.Random(plan.seed + 100)
    mesh = Mesh("Park_A_Props", ["Path", "Stone", "Water", "Wood", "Metal", "Lamp", "Bark", "Leaves"])
    collision = Collision()
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    # Two crossing paths and a ring path around the fountain.
    mesh.box("Path", "Path", (cx, y + 0.015, cz), (x1 - x0 - 2.0, 0.03, 3.0), uv_scale=2.0)
    mesh.box("Path", "Path", (cx, y + 0.015, cz), (3.0, 0.03, z1 - z0 - 2.0), uv_scale=2.0)
    # The fountain: an octagonal basin with a column.
    props.prism(mesh, "Stone", cx, y, cz, 4.5, 0.6, 8)
    props.prism(mesh, "Water", cx, y, cz, 4.0, 0.62, 8)
    props.prism(mesh, "Stone", cx, y, cz, 0.5, 2.4, 8)
    props.prism(mesh, "Stone", cx, y + 2.4, cz, 1.2, 0.2, 8)
    collision.box((cx, y + 0.3, cz), (9.0, 0.6, 9.0))
    collision.box((cx, y + 1.3, cz), (1.0, 2.6, 1.0))
    for dx, dz, heading in ((7.5, 0.0, -90.0), (-7.5, 0.0, 90.0), (0.0, 7.5, 180.0), (0.0, -7.5, 0.0)):
        bx, bz = cx + dx + (2.6 if dz else 0.0), cz + dz + (2.6 if dx else 0.0)
        props.bench(mesh, collision, bx, y, bz, heading)
    for lx, lz in ((cx - 10, cz - 3), (cx + 10, cz + 3), (cx - 3, cz + 14), (cx + 3, cz - 14),
                   (x0 + 4, cz + 2.5), (x1 - 4, cz - 2.5), (cx + 2.5, z0 + 4), (cx - 2.5, z1 - 4)):
        props.lamp(mesh, collision, lx, y, lz)
    placed = []
    tries = 0
    while len(placed) < 26 and tries < 2000:
        tries += 1
        tx, tz = rng.uniform(x0 + 3, x1 - 3), rng.uniform(z0 + 3, z1 - 3)
        if abs(tx - cx) < 3.5 or abs(tz - cz) < 3.5 or (tx - cx) ** 2 + (tz - cz) ** 2 < 12 ** 2:
            continue
        if any((tx - px) ** 2 + (tz - pz) ** 2 < 36 for px, pz in placed):
            continue
        placed.append((tx, tz))
        props.round_tree(mesh, collision, tx, y, tz, rng.uniform(5.5, 9.0))
    return mesh, collision
