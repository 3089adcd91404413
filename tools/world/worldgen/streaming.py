"""Where the zone triggers go.

The cities are walled; a car crosses between a city and the forest only through a gate. For every
gate there is, on each side, a large load volume of the zone on the other side (it reaches
LOAD_DISTANCE out from the gate, along the wall and away from it), so that any way to the gate
passes through it, and on the gate itself a wait volume. An unload volume of a zone sits on every
road that leaves that zone's load volumes, UNLOAD_DISTANCE along the road past them and clear of
them and of the zone itself. So:

- a car inside a zone, or inside one of its load volumes, has that zone loaded (it entered the
  load volume to get there, and no unload volume of the zone overlaps either);
- a car that drives back after an unload meets the zone's load volume again before its gate.

Volumes are (name, zone or sub-zone, mode, centre, size, heading, is_subzone)."""

import heapq
import math

from . import layout as L
from . import mathutil as m
from . import roads as R


class Volume:
    def __init__(self, name, scene, mode, centre, size, heading=0.0, subzone=False):
        self.name = name
        self.scene = scene
        self.mode = mode
        self.centre = centre
        self.size = size
        self.heading = heading
        self.subzone = subzone

    def footprint(self, grow=0.0):
        """Corner points (x, z) of the volume's ground rectangle, grown by `grow` each side."""
        hx, hz = self.size[0] / 2 + grow, self.size[2] / 2 + grow
        r = math.radians(self.heading)
        c, s = math.cos(r), math.sin(r)
        out = []
        for sx, sz in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            x, z = sx * hx, sz * hz
            out.append((self.centre[0] + x * c + z * s, self.centre[2] - x * s + z * c))
        return out

    def rect(self):
        xs = [p[0] for p in self.footprint()]
        zs = [p[1] for p in self.footprint()]
        return (min(xs), min(zs), max(xs), max(zs))

    def contains(self, p, grow=0.0):
        r = math.radians(self.heading)
        c, s = math.cos(r), math.sin(r)
        dx, dy, dz = p[0] - self.centre[0], p[1] - self.centre[1], p[2] - self.centre[2]
        lx = dx * c - dz * s
        lz = dx * s + dz * c
        return (abs(lx) <= self.size[0] / 2 + grow and abs(lz) <= self.size[2] / 2 + grow
                and abs(dy) <= self.size[1] / 2 + grow)


def _clip(rect, bounds):
    return (max(rect[0], bounds[0]), max(rect[1], bounds[1]), min(rect[2], bounds[2]), min(rect[3], bounds[3]))


def _box_from_rect(name, scene, mode, rect, y0, y1):
    x0, z0, x1, z1 = rect
    return Volume(name, scene, mode, ((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2), (x1 - x0, y1 - y0, z1 - z0))


def _rect_containing(x, z, rects):
    for r in rects:
        if m.in_rect(x, z, r):
            return r
    raise ValueError(f"no zone ground at ({x}, {z})")


def gate_volumes(graph, starts=()):
    """The load volumes on both sides of every gate, and the wait volume on it. `starts` are the
    world's start points (name, zone, position): none of them may lie in another zone's load
    volume, or a game started there would load that zone at once (see _keep_clear)."""
    out = []
    d = L.LOAD_DISTANCE
    for nid, city, pos, normal in R.gates():
        x, _, z = pos
        # The forest's side: its rectangle just outside the gate.
        forest_rect = _rect_containing(x + normal[0], z + normal[2], L.FOREST_RECTS)
        city_rect = L.CITY_RECTS[city]
        if normal[0] != 0:
            outside = (min(x, x + normal[0] * d), z - d, max(x, x + normal[0] * d), z + d)
            inside = (min(x, x - normal[0] * d), z - d, max(x, x - normal[0] * d), z + d)
        else:
            outside = (x - d, min(z, z + normal[2] * d), x + d, max(z, z + normal[2] * d))
            inside = (x - d, min(z, z - normal[2] * d), x + d, max(z, z - normal[2] * d))
        for scene, rect, ground, y1 in ((city, _clip(outside, forest_rect), forest_rect, 50.0),
                                        (("Forest", _clip(inside, city_rect), city_rect, 30.0))):
            side = normal if scene == city else m.mul(normal, -1)
            for k, piece in enumerate(_keep_clear(rect, (x, z), side, ground, _foreign(starts, scene))):
                name = f"Load_{scene}_{nid}" + ("" if k == 0 else f"_{k}")
                v = _box_from_rect(name, scene, "Load", piece.rect, -6.0, y1)
                v.gates = [(x, z)]
                v.closed = piece.closed
                out.append(v)
        seg = next(s for s, _ in graph.nodes[nid].ends)
        width = 2 * seg.half_width + 2 * L.GATE_MARGIN + 2.0
        heading = m.heading_of(normal)
        out.append(Volume(f"Wait_{nid}", None, "LoadingWait", (x, pos[1] + 3.0, z), (width, 10.0, 6.0), heading))
    return _separate_loads(_merge_loads(out, starts))


def _foreign(starts, scene):
    """The start points a load volume of `scene` must keep clear of: those of the other zones."""
    return [(name, pos) for name, zone, pos in starts if zone != scene]


def _overlap(a, b, margin=0.0):
    return a[0] < b[2] + margin and b[0] < a[2] + margin and a[1] < b[3] + margin and b[1] < a[3] + margin


class _Piece:
    """A load rectangle (x0, z0, x1, z1) and its edges that are not ways in: edges on a wall, on the
    world's edge or along a cut that another piece of the same volume lies just beyond."""

    def __init__(self, rect, closed):
        self.rect = rect
        self.closed = set(closed)


_EDGES = ("x0", "z0", "x1", "z1")


def _holds(rect, pos, margin):
    return m.in_rect(pos[0], pos[2], rect, margin)


def _reach(rect, gate, closed):
    """How far the rectangle reaches from the gate to its nearest edge that is a way in."""
    x, z = gate
    dist = {"x0": x - rect[0], "z0": z - rect[1], "x1": rect[2] - x, "z1": rect[3] - z}
    free = [dist[e] for e in _EDGES if e not in closed]
    return min(free) if free else float("inf")


def _closed_edges(rect, ground):
    return {e for i, e in enumerate(_EDGES) if abs(rect[i] - ground[i]) < 1e-6}


def _keep_clear(rect, gate, side, ground, foreign):
    """The load rectangle of one side of a gate, made to keep clear of the start points of other
    zones by START_CLEARANCE: first by pulling in the edge beyond the point, where the volume still
    reaches LOAD_MIN_REACH from the gate; failing that by cutting a band of 2 * START_CLEARANCE
    through the point across the volume, so that the piece beyond still catches a car coming
    along the road before it reaches the piece on the gate. `side` points from the gate into the
    volume. Returns the pieces, the one holding the gate first."""
    c = L.START_CLEARANCE
    pieces = [_Piece(rect, _closed_edges(rect, ground))]
    for name, pos in foreign:
        done = []
        for piece in pieces:
            if not _holds(piece.rect, pos, c):
                done.append(piece)
                continue
            r = piece.rect
            if not m.in_rect(gate[0], gate[1], r, 1e-6):
                # A piece beyond a cut: it only has to keep clear, so it gives up its nearest strip.
                strips = []
                for i, e in enumerate(_EDGES):
                    cut = list(r)
                    cut[i] = (pos[0] if i % 2 == 0 else pos[2]) + (c if i < 2 else -c)
                    if cut[0] < cut[2] and cut[1] < cut[3]:
                        strips.append(((cut[2] - cut[0]) * (cut[3] - cut[1]), tuple(cut), e))
                if strips:
                    _, cut, e = max(strips)
                    done.append(_Piece(cut, piece.closed | {e}))
                continue
            options = []
            for i, e in enumerate(_EDGES):
                # Pull edge e in to just short of the point, if the gate stays inside.
                cut = list(r)
                cut[i] = (pos[0] if i % 2 == 0 else pos[2]) + (c if i < 2 else -c)
                if cut[0] >= cut[2] or cut[1] >= cut[3] or not m.in_rect(gate[0], gate[1], cut, 1e-6):
                    continue
                cut = tuple(cut)
                closed = piece.closed - {e}  # a pulled-in edge is a way in
                if _reach(cut, gate, closed) >= L.LOAD_MIN_REACH:
                    options.append(((cut[2] - cut[0]) * (cut[3] - cut[1]), cut, tuple(sorted(closed))))
            if options:
                _, cut, closed = max(options)
                done.append(_Piece(cut, closed))
                continue
            # A band across the volume through the point, parallel to the wall when the point lies
            # in front of the gate, across it otherwise.
            along = 0 if side[0] == 0 else 1  # the axis along the wall
            axis = 1 - along if abs((pos[0], pos[2])[along] - gate[along]) < c + 10.0 else along
            lo, hi = (pos[0], pos[2])[axis] - c, (pos[0], pos[2])[axis] + c
            near, far = list(r), list(r)
            if gate[axis] < lo:
                near[axis + 2], far[axis] = lo, hi
                near_cut, far_cut = _EDGES[axis + 2], _EDGES[axis]
            else:
                near[axis], far[axis + 2] = hi, lo
                near_cut, far_cut = _EDGES[axis], _EDGES[axis + 2]
            if not m.in_rect(gate[0], gate[1], near, 1e-6) or (near[axis + 2] - near[axis]) < 10.0:
                raise ValueError(f"{name} lies too close to the gate at {gate} for a load volume to keep clear of it")
            done.append(_Piece(tuple(near), piece.closed | {near_cut}))
            if far[axis + 2] - far[axis] > 1.0:
                done.append(_Piece(tuple(far), piece.closed | {far_cut}))
        pieces = done
    return pieces


def _merge_loads(volumes, starts=()):
    """Joins load volumes of one zone that lie close together into their bounding box, as long as
    that box stays off the zone itself and clear of the other zones' start points. Two volumes of
    one zone must not overlap (see _separate_loads)."""
    loads = [v for v in volumes if v.mode == "Load"]
    rest = [v for v in volumes if v.mode != "Load"]
    merged = True
    while merged:
        merged = False
        for i, a in enumerate(loads):
            for b in loads[i + 1:]:
                if a.scene != b.scene or not _overlap(a.rect(), b.rect(), L.LOAD_MERGE_GAP):
                    continue
                ra, rb = a.rect(), b.rect()
                box = (min(ra[0], rb[0]), min(ra[1], rb[1]), max(ra[2], rb[2]), max(ra[3], rb[3]))
                if any(_overlap(box, r, -0.5) for r in L.zone_rects(a.scene)):
                    continue
                if any(_holds(box, pos, L.START_CLEARANCE) for _, pos in _foreign(starts, a.scene)):
                    continue
                y0 = min(a.centre[1] - a.size[1] / 2, b.centre[1] - b.size[1] / 2)
                y1 = max(a.centre[1] + a.size[1] / 2, b.centre[1] + b.size[1] / 2)
                joined = _box_from_rect(a.name + "+" + b.name.split("_")[-1], a.scene, "Load", box, y0, y1)
                joined.gates = getattr(a, "gates", []) + getattr(b, "gates", [])
                joined.closed = set()
                loads = [v for v in loads if v is not a and v is not b] + [joined]
                merged = True
                break
            if merged:
                break
    return loads + rest


def _separate_loads(volumes):
    """Two load volumes of one zone never overlap or touch: a car in both would ask for the zone
    twice in one step, and the second request, made while the first load is still running, loads
    a second copy. Where two that could not be joined overlap, one of them gives way: the edge
    that keeps the larger volume while it still reaches LOAD_MIN_REACH from its gates is pulled
    back LOAD_GAP short of the other."""
    loads = [v for v in volumes if v.mode == "Load" and not v.subzone]
    rest = [v for v in volumes if not (v.mode == "Load" and not v.subzone)]
    for i, a in enumerate(loads):
        for j in range(i + 1, len(loads)):
            b = loads[j]
            if a.scene != b.scene or not _overlap(a.rect(), b.rect(), L.LOAD_GAP):
                continue
            options = []
            for k, (mover, other) in enumerate(((a, b), (b, a))):
                rm, ro = mover.rect(), other.rect()
                for e in range(4):
                    cut = list(rm)
                    cut[e] = ro[e + 2] + L.LOAD_GAP if e < 2 else ro[e - 2] - L.LOAD_GAP
                    if cut[0] >= cut[2] or cut[1] >= cut[3]:
                        continue
                    cut = tuple(cut)
                    gates = getattr(mover, "gates", [])
                    if not all(m.in_rect(g[0], g[1], cut, 1e-6) for g in gates):
                        continue
                    closed = getattr(mover, "closed", set()) - {_EDGES[e]}
                    if min((_reach(cut, g, closed) for g in gates), default=0.0) < L.LOAD_MIN_REACH:
                        continue
                    options.append(((cut[2] - cut[0]) * (cut[3] - cut[1]), k, cut, tuple(sorted(closed))))
            if not options:
                raise ValueError(f"{a.name} and {b.name} overlap and neither can give way")
            _, k, cut, closed = max(options)
            mover = (a, b)[k]
            y0, y1 = mover.centre[1] - mover.size[1] / 2, mover.centre[1] + mover.size[1] / 2
            moved = _box_from_rect(mover.name, mover.scene, "Load", cut, y0, y1)
            moved.gates, moved.closed = mover.gates, set(closed)
            if k == 0:
                loads[i] = a = moved
            else:
                loads[j] = moved
    return loads + rest


def _sample_graph(graph, step=2.0):
    """Road points about `step` apart, joined along segments and through nodes."""
    points, adj = [], []
    node_vertex = {}

    def vertex(p, d, seg):
        points.append((p, d, seg))
        adj.append([])
        return len(points) - 1

    for nid, node in graph.nodes.items():
        node_vertex[nid] = vertex(node.pos, (0.0, 0.0, 1.0), None)
    for seg in graph.segments:
        n = max(1, int(math.ceil(seg.length / step)))
        prev = node_vertex[seg.a]
        for k in range(1, n):
            p, d = seg.point_at(seg.length * k / n)
            v = vertex(p, d, seg)
            adj[prev].append((v, seg.length / n))
            adj[v].append((prev, seg.length / n))
            prev = v
        last = node_vertex[seg.b]
        adj[prev].append((last, seg.length / n))
        adj[last].append((prev, seg.length / n))
    return points, adj


def unload_volumes(graph, loads):
    out = []
    points, adj = _sample_graph(graph)
    for zone in L.ZONES:
        boxes = [v for v in loads if v.scene == zone and v.mode == "Load"]
        regions = L.zone_rects(zone)

        def inside(p):
            return any(b.contains(p) for b in boxes) or any(m.in_rect(p[0], p[2], r) for r in regions)

        def clearance(p):
            d = min(m.rect_distance(p[0], p[2], b.rect()) for b in boxes)
            return min(d, min(m.rect_distance(p[0], p[2], r) for r in regions))

        flags = [inside(p) for p, _, _ in points]
        starts = [(v, w) for v in range(len(points)) if flags[v] for w, _ in adj[v] if not flags[w]]
        placed = []
        seen = set()
        for _, first in starts:
            queue = [(0.0, first)]
            local = set()
            while queue:
                dist, v = heapq.heappop(queue)
                if v in local or v in seen:
                    continue
                local.add(v)
                p, d, seg = points[v]
                if flags[v]:
                    continue
                if dist >= L.UNLOAD_DISTANCE and clearance(p) >= L.UNLOAD_CLEARANCE and seg is not None:
                    if all(m.dist2d(p, q.centre) > 15.0 for q in placed):
                        width = 2 * seg.half_width + 4.0
                        placed.append(Volume(f"Unload_{zone}_{len(placed):02d}", zone, "Unload",
                                             (p[0], p[1] + 2.0, p[2]), (width, 8.0, 4.0), m.heading_of(d)))
                    seen.add(v)
                    continue
                for w, step in adj[v]:
                    heapq.heappush(queue, (dist + step, w))
        out += placed
    return out


def subzone_volumes(plan, rect, scene):
    x0, z0, x1, z1 = rect
    y = plan.y
    out = []
    for margin, mode in ((L.SUBZONE_LOAD_MARGIN, "Load"), (L.SUBZONE_UNLOAD_MARGIN, "Unload")):
        r = _clip((x0 - margin, z0 - margin, x1 + margin, z1 + margin), L.CITY_RECTS[plan.zone])
        v = _box_from_rect(f"{scene}_{mode}", scene, mode, r, y - 5.0, y + 20.0)
        v.subzone = True
        v.zone_of = plan.zone
        out.append(v)
    return out


def check(volumes, spawns):
    """Problems with the volumes as text lines: an unload volume that touches its zone or one of its
    zone's load volumes, a start point inside an unload volume of its own zone or within
    START_CLEARANCE of a load volume of another zone."""
    problems = []
    loads = [v for v in volumes if v.mode == "Load" and not v.subzone]
    for i, a in enumerate(loads):
        for b in loads[i + 1:]:
            if a.scene == b.scene and _overlap(a.rect(), b.rect(), L.LOAD_GAP / 2):
                problems.append(f"{a.name} and {b.name} overlap")
    for v in volumes:
        if v.mode != "Unload" or v.subzone:
            continue
        corners = v.footprint(grow=3.0)
        for x, z in corners + [(v.centre[0], v.centre[2])]:
            if any(m.in_rect(x, z, r) for r in L.zone_rects(v.scene)):
                problems.append(f"{v.name} reaches into {v.scene}")
            for b in loads:
                if b.scene == v.scene and m.in_rect(x, z, b.rect()):
                    problems.append(f"{v.name} overlaps {b.name}")
    for name, zone, pos in spawns:
        for v in volumes:
            if v.mode == "Unload" and not v.subzone and v.scene == zone and v.contains(pos):
                problems.append(f"start point {name} lies in {v.name}, which unloads its own zone")
            # A game started there would load the other zone at once.
            if v.mode == "Load" and not v.subzone and v.scene != zone and v.contains(pos, grow=L.START_CLEARANCE - 0.5):
                problems.append(f"start point {name} lies in {v.name}, a load volume of another zone")
    return sorted(set(problems))
