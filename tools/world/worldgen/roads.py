"""The road graph of the whole world, its centre lines, and the road meshes, kerbs and road data
built from it.

Nodes are junctions, gates (a node shared by two zones) and bends; segments run between two
nodes along a dense centre line (about 1 m between points). A segment belongs to one zone; its
ribbon is trimmed at junctions, where a flat patch covers the crossing, so that no two road
surfaces overlap."""

import math

from . import layout as L
from . import mathutil as m
from .mesh import Collision, Mesh


class Node:
    def __init__(self, nid, pos, zone):
        self.id = nid
        self.pos = pos
        self.zone = zone
        self.ends = []  # (segment, at_start)


class Segment:
    def __init__(self, sid, a, b, lanes, zone, path, kind, speed):
        self.id = sid
        self.a = a
        self.b = b
        self.lanes = lanes
        self.lane_width = L.LANE_WIDTH
        self.zone = zone
        self.path = path
        self.kind = kind  # "street" or "forest"
        self.speed = speed
        self.cum = _cumulative(path)
        self.trim = [0.0, 0.0]

    @property
    def half_width(self):
        return (self.lanes[0] + self.lanes[1]) * self.lane_width / 2.0

    @property
    def length(self):
        return self.cum[-1]

    def point_at(self, s):
        """Centre point and unit horizontal direction at arc length s."""
        s = m.clamp(s, 0.0, self.length)
        i = _find(self.cum, s)
        a, b = self.path[i], self.path[i + 1]
        seg = self.cum[i + 1] - self.cum[i]
        t = 0.0 if seg == 0 else (s - self.cum[i]) / seg
        d = m.normalize((b[0] - a[0], 0.0, b[2] - a[2]))
        return m.lerp3(a, b, t), d

    def end_direction(self, at_start):
        """Unit direction leaving the node at that end, along the segment."""
        if at_start:
            p0 = self.path[0]
            p1, _ = self.point_at(min(2.0, self.length / 2))
            return m.normalize((p1[0] - p0[0], 0.0, p1[2] - p0[2]))
        p0 = self.path[-1]
        p1, _ = self.point_at(max(self.length - 2.0, self.length / 2))
        return m.normalize((p1[0] - p0[0], 0.0, p1[2] - p0[2]))


def _cumulative(path):
    cum = [0.0]
    for a, b in zip(path, path[1:]):
        cum.append(cum[-1] + m.dist2d(a, b))
    return cum


def _find(cum, s):
    lo, hi = 0, len(cum) - 2
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if cum[mid] <= s:
            lo = mid
        else:
            hi = mid - 1
    return lo


def _straight(a, b, step=5.0):
    n = max(1, int(math.ceil(m.dist2d(a, b) / step)))
    return [m.lerp3(a, b, i / n) for i in range(n + 1)]


def _catmull_rom(points, spacing=1.0):
    """A centripetal Catmull-Rom curve through `points` (3D), sampled about `spacing` apart."""
    pts = [points[0]] + list(points) + [points[-1]]
    pts[0] = m.sub(m.mul(points[0], 2), points[1])
    pts[-1] = m.sub(m.mul(points[-1], 2), points[-2])
    out = [points[0]]
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]

        def knot(t, a, b):
            return t + max(m.length(m.sub(b, a)) ** 0.5, 1e-4)

        t0 = 0.0
        t1 = knot(t0, p0, p1)
        t2 = knot(t1, p1, p2)
        t3 = knot(t2, p2, p3)
        n = max(2, int(math.ceil(m.dist2d(p1, p2) / spacing)))
        for k in range(1, n + 1):
            t = t1 + (t2 - t1) * k / n
            a1 = m.add(m.mul(p0, (t1 - t) / (t1 - t0)), m.mul(p1, (t - t0) / (t1 - t0)))
            a2 = m.add(m.mul(p1, (t2 - t) / (t2 - t1)), m.mul(p2, (t - t1) / (t2 - t1)))
            a3 = m.add(m.mul(p2, (t3 - t) / (t3 - t2)), m.mul(p3, (t - t2) / (t3 - t2)))
            b1 = m.add(m.mul(a1, (t2 - t) / (t2 - t0)), m.mul(a2, (t - t0) / (t2 - t0)))
            b2 = m.add(m.mul(a2, (t3 - t) / (t3 - t1)), m.mul(a3, (t - t1) / (t3 - t1)))
            out.append(m.add(m.mul(b1, (t2 - t) / (t2 - t1)), m.mul(b2, (t - t1) / (t2 - t1))))
    return out


def spawn_lane_centre(row):
    """The centre-line point under a start point (its lane's centre moved to the road's middle)."""
    _, _, pos, heading = L.spawn(row)
    f = m.heading_dir(heading)
    r = m.right_of(f)
    c = m.sub(pos, m.mul(r, L.SPAWN_LANE_OFFSET))
    return (c[0], pos[1] - L.SPAWN_ROAD_DROP, c[2]), f


def expand_controls(controls):
    """Control points (x, z, y) and ("spawn", row) entries as world points (x, y, z)."""
    flat = []
    for c in controls:
        if c[0] != "spawn":
            flat.append(["p", (c[0], c[2], c[1])])
        else:
            centre, f = spawn_lane_centre(c[1])
            flat.append(["s", centre, f])
    out = []
    for i, item in enumerate(flat):
        if item[0] == "p":
            out.append(item)
            continue
        centre, f = item[1], item[2]
        prev = _neighbour(flat, i, -1)
        if (centre[0] - prev[0]) * f[0] + (centre[2] - prev[2]) * f[2] < 0:
            f = m.mul(f, -1)
        t = L.SPAWN_TANGENT
        before = m.sub(centre, m.mul(f, t))
        after = m.add(centre, m.mul(f, t))
        # Level through the start point, so that a car put down there stands still.
        out += [["p", (before[0], centre[1], before[2])], ["p", centre], ["p", (after[0], centre[1], after[2])]]
    _fill_heights(out)
    return [item[1] for item in out]


def _fill_heights(flat):
    """Gives control points without a height one on a straight grade between their neighbours."""
    dist = [0.0]
    for a, b in zip(flat, flat[1:]):
        dist.append(dist[-1] + m.dist2d(a[1], b[1]))
    known = [i for i, item in enumerate(flat) if item[1][1] is not None]
    for i, item in enumerate(flat):
        if item[1][1] is not None:
            continue
        lo = max(k for k in known if k < i)
        hi = min(k for k in known if k > i)
        t = (dist[i] - dist[lo]) / (dist[hi] - dist[lo])
        y = flat[lo][1][1] + (flat[hi][1][1] - flat[lo][1][1]) * t
        item[1] = (item[1][0], y, item[1][2])


def _neighbour(flat, i, step):
    j = i + step
    while flat[j][0] != "p":
        j += step
    return flat[j][1]


class RoadGraph:
    def __init__(self):
        self.nodes = {}
        self.segments = []

    def node(self, nid, pos, zone):
        if nid not in self.nodes:
            self.nodes[nid] = Node(nid, pos, zone)
        return self.nodes[nid]

    def add(self, a, b, lanes, zone, path, kind, speed, sid=None):
        seg = Segment(sid or f"{a}-{b}", a, b, lanes, zone, path, kind, speed)
        self.segments.append(seg)
        self.nodes[a].ends.append((seg, True))
        self.nodes[b].ends.append((seg, False))
        return seg

    def zone_segments(self, zone):
        return [s for s in self.segments if s.zone == zone]

    # ----- road data (docs/roads.md) -----
    def road_data(self, zone):
        segs = self.zone_segments(zone)
        ids = []
        for s in segs:
            for n in (s.a, s.b):
                if n not in ids:
                    ids.append(n)
        nodes = [{"id": n, "position": _v(self.nodes[n].pos)} for n in ids]
        out = []
        for s in segs:
            entry = {"id": s.id, "from": s.a, "to": s.b, "lanes": list(s.lanes), "laneWidth": s.lane_width,
                     "speedLimit": s.speed}
            if s.kind == "forest":
                entry["points"] = [_v(p) for p in _simplify(s.path, 0.03)[1:-1]]
            out.append(entry)
        return {"nodes": nodes, "segments": out}

    # ----- geometry -----
    def compute_trims(self):
        self.patches = {}
        for node in self.nodes.values():
            ends = [(seg, at_start, seg.end_direction(at_start)) for seg, at_start in node.ends]
            if len(ends) <= 1:
                continue
            if len(ends) == 2:
                u0, u1 = ends[0][2], ends[1][2]
                if m.dot(u0, u1) < -0.996:  # straight through: the ribbons meet edge to edge
                    continue
            trims = []
            for i, (seg, at_start, u) in enumerate(ends):
                d = 0.5
                for j, (other, _, v) in enumerate(ends):
                    if i == j:
                        continue
                    d = max(d, _trim(u, seg.half_width, v, other.half_width))
                trims.append(d)
            corners = {}
            for (seg, at_start, u), d in zip(ends, trims):
                seg.trim[0 if at_start else 1] = d
                # The patch meets each ribbon at that ribbon's own height, so a junction on a
                # slope has no step at its edges.
                y = seg.point_at(d if at_start else seg.length - d)[0][1]
                r = m.right_of(u)
                c = (node.pos[0] + u[0] * d, node.pos[2] + u[2] * d)
                hw = seg.half_width
                corners[(c[0] + r[0] * hw, c[1] + r[2] * hw)] = y
                corners[(c[0] - r[0] * hw, c[1] - r[2] * hw)] = y
            self.patches[node.id] = [(x, z, corners[(x, z)]) for x, z in m.convex_hull(list(corners))]

    def build_zone_roads(self, zone):
        """The zone's road mesh (surface, markings, skirts) and the surface's collision data."""
        mesh = Mesh(f"{zone}_Roads", ["Asphalt", "Marking"])
        for seg in self.zone_segments(zone):
            _ribbon(mesh, seg)
        for nid, hull in self.patches.items():
            node = self.nodes[nid]
            if node.zone != zone:
                continue
            centre = mesh.vertex(node.pos, (0.0, 1.0, 0.0), (0.5, 0.5))
            ring = [mesh.vertex((x, y, z), (0.0, 1.0, 0.0), (x / 8.0, z / 8.0)) for x, z, y in hull]
            for i in range(len(ring)):
                mesh.tri("Asphalt", centre, ring[i], ring[(i + 1) % len(ring)], (0.0, 1.0, 0.0))
        collision = Collision()
        for seg in self.zone_segments(zone):
            sections = _sections(seg)
            for (p0, r0), (p1, r1) in zip(sections, sections[1:]):
                hw = seg.half_width
                a, b = m.sub(p0, m.mul(r0, hw)), m.add(p0, m.mul(r0, hw))
                c, d = m.sub(p1, m.mul(r1, hw)), m.add(p1, m.mul(r1, hw))
                collision.tri(a, c, b)
                collision.tri(b, c, d)
        for nid, hull in self.patches.items():
            node = self.nodes[nid]
            if node.zone != zone:
                continue
            for i in range(len(hull)):
                (ax, az, ay), (bx, bz, by) = hull[i], hull[(i + 1) % len(hull)]
                collision.tri(node.pos, (ax, ay, az), (bx, by, bz))
        return mesh, collision

    def build_kerbs(self, zone):
        """Low kerb stones along both edges of the zone's forest roads."""
        mesh = Mesh(f"{zone}_Kerbs", ["Kerb"])
        collision = Collision()
        width, height = 0.4, 0.1
        for seg in self.zone_segments(zone):
            if seg.kind != "forest":
                continue
            sections = _sections(seg)
            hw = seg.half_width
            for side in (-1.0, 1.0):
                prev = None
                along = 0.0  # metres along the kerb over 4: the texture holds four 1 m stones
                for p, r in sections:
                    o = m.mul(r, side)
                    inner = m.add(p, m.mul(o, hw))
                    outer = m.add(p, m.mul(o, hw + width))
                    top_in = (inner[0], inner[1] + height, inner[2])
                    top_out = (outer[0], outer[1] + height, outer[2])
                    low_in = (inner[0], inner[1] - 0.02, inner[2])
                    low_out = (outer[0], outer[1] - 0.3, outer[2])
                    cur = (low_in, top_in, top_out, low_out)
                    if prev is not None:
                        u0 = along
                        along += m.dist2d(prev[1], cur[1]) / 4.0
                        for k, normal in ((0, m.mul(o, -1)), (1, (0.0, 1.0, 0.0)), (2, o)):
                            quad = [prev[k], prev[k + 1], cur[k + 1], cur[k]]
                            uvs = [(u0, 0.0), (u0, 0.1), (along, 0.1), (along, 0.0)]
                            mesh.face("Kerb", quad, normal if k != 1 else (0.0, 1.0, 0.0), uvs)
                            collision.polygon(quad)
                    prev = cur
        return mesh, collision

    def samples(self, step=2.0):
        """Centre points of every segment about `step` apart: (segment, s, point, direction)."""
        out = []
        for seg in self.segments:
            n = max(1, int(math.ceil(seg.length / step)))
            for i in range(n + 1):
                s = seg.length * i / n
                p, d = seg.point_at(s)
                out.append((seg, s, p, d))
        return out


def _trim(u, hw_u, v, hw_v):
    """How far ribbon u must start from the node so that it misses the half-strip of ribbon v."""
    cos_a = m.clamp(m.dot(u, v), -1.0, 1.0)
    sin_a = math.sqrt(max(0.0, 1.0 - cos_a * cos_a))
    best = float("inf")
    if sin_a > 1e-3:
        best = (hw_v + hw_u * abs(cos_a)) / sin_a
    if cos_a < 0:
        best = min(best, hw_u * sin_a / max(-cos_a, 1e-6))
    return best


def _sections(seg):
    """Cross-sections (centre point, right vector) of the trimmed ribbon."""
    s0, s1 = seg.trim[0], seg.length - seg.trim[1]
    step = 10.0 if seg.kind == "street" else 3.0
    n = max(1, int(math.ceil((s1 - s0) / step)))
    stations = [s0 + (s1 - s0) * k / n for k in range(n + 1)]
    out = []
    for s in stations:
        p, _ = seg.point_at(s)
        # The direction over a few metres either side, so that sections do not twist on short steps.
        a, _ = seg.point_at(s - 1.5)
        b, _ = seg.point_at(s + 1.5)
        d = m.normalize((b[0] - a[0], 0.0, b[2] - a[2]))
        out.append((p, m.right_of(d)))
    return out


def _ribbon(mesh, seg):
    sections = _sections(seg)
    hw = seg.half_width
    up = (0.0, 1.0, 0.0)
    prev = None
    v = 0.0
    last_p = None
    for p, r in sections:
        if last_p is not None:
            v += m.dist2d(p, last_p) / 8.0
        last_p = p
        # The asphalt texture covers 8 m × 8 m: u and v are metres across and along over 8.
        u = hw / 8.0
        left = mesh.vertex(m.sub(p, m.mul(r, hw)), up, (-u, v))
        right = mesh.vertex(m.add(p, m.mul(r, hw)), up, (u, v))
        skirt_l = mesh.vertex((p[0] - r[0] * (hw + 0.3), p[1] - 0.5, p[2] - r[2] * (hw + 0.3)), m.mul(r, -1), (-u - 0.06, v))
        skirt_r = mesh.vertex((p[0] + r[0] * (hw + 0.3), p[1] - 0.5, p[2] + r[2] * (hw + 0.3)), r, (u + 0.06, v))
        edge_l = mesh.vertex(m.sub(p, m.mul(r, hw)), m.mul(r, -1), (-u, v))
        edge_r = mesh.vertex(m.add(p, m.mul(r, hw)), r, (u, v))
        cur = (left, right, skirt_l, skirt_r, edge_l, edge_r)
        if prev is not None:
            mesh.tri("Asphalt", prev[0], cur[0], prev[1], up)
            mesh.tri("Asphalt", prev[1], cur[0], cur[1], up)
            mesh.tri("Asphalt", prev[4], prev[2], cur[4], m.mul(r, -1))
            mesh.tri("Asphalt", cur[4], prev[2], cur[2], m.mul(r, -1))
            mesh.tri("Asphalt", prev[5], cur[5], prev[3], r)
            mesh.tri("Asphalt", cur[5], cur[3], prev[3], r)
        prev = cur
    _markings(mesh, seg, sections)


def _markings(mesh, seg, sections):
    """Centre line (dashed on two-lane roads, double on wider ones), lane lines, and on forest roads
    solid edge lines."""
    hw = seg.half_width
    lines = []  # (offset from centre, width, dashed)
    if seg.lanes == [1, 1] or seg.lanes == (1, 1):
        lines.append((0.0, 0.15, True))
    else:
        lines += [(-0.15, 0.12, False), (0.15, 0.12, False)]
        for k in range(1, seg.lanes[0]):
            lines.append((k * seg.lane_width, 0.12, True))
        for k in range(1, seg.lanes[1]):
            lines.append((-k * seg.lane_width, 0.12, True))
    if seg.kind == "forest":
        lines += [(-(hw - 0.35), 0.15, False), (hw - 0.35, 0.15, False)]
    lift = 0.02
    up = (0.0, 1.0, 0.0)
    cum = [0.0]
    for (p0, _), (p1, _) in zip(sections, sections[1:]):
        cum.append(cum[-1] + m.dist2d(p0, p1))

    def at(s):
        i = max(0, min(_find(cum, s), len(sections) - 2))
        t = 0.0 if cum[i + 1] == cum[i] else m.clamp((s - cum[i]) / (cum[i + 1] - cum[i]), 0.0, 1.0)
        (p0, r0), (p1, r1) = sections[i], sections[i + 1]
        return m.lerp3(p0, p1, t), m.normalize(m.lerp3(r0, r1, t))

    def strip(stations, offset, width):
        prev = None
        for s in stations:
            p, r = at(s)
            a = (p[0] + r[0] * (offset - width / 2), p[1] + lift, p[2] + r[2] * (offset - width / 2))
            b = (p[0] + r[0] * (offset + width / 2), p[1] + lift, p[2] + r[2] * (offset + width / 2))
            if prev is not None:
                mesh.face("Marking", [prev[0], prev[1], b, a], up)
            prev = (a, b)

    total = cum[-1]
    for offset, width, dashed in lines:
        if not dashed:
            strip(cum, offset, width)
            continue
        s = 1.5
        while s + 3.0 < total - 1.0:
            strip([s, s + 1.5, s + 3.0], offset, width)
            s += 9.0


def _simplify(path, tolerance):
    """The fewest points of a dense polyline that keep it within `tolerance` metres (Douglas-Peucker
    in 3D), so that lanes follow the road's curves and crests without a point every metre."""
    keep = [False] * len(path)
    keep[0] = keep[-1] = True
    stack = [(0, len(path) - 1)]
    while stack:
        i, j = stack.pop()
        a, b = path[i], path[j]
        ab = m.sub(b, a)
        l2 = m.dot(ab, ab)
        worst, at = 0.0, None
        for k in range(i + 1, j):
            ap = m.sub(path[k], a)
            t = 0.0 if l2 == 0 else m.clamp(m.dot(ap, ab) / l2, 0.0, 1.0)
            d = m.length(m.sub(ap, m.mul(ab, t)))
            if d > worst:
                worst, at = d, k
        if at is not None and worst > tolerance:
            keep[at] = True
            stack += [(i, at), (at, j)]
    return [p for p, k in zip(path, keep) if k]


def _v(p):
    return [round(p[0], 2), round(p[1], 2), round(p[2], 2)]


def build_graph():
    g = RoadGraph()
    for plan in L.CITIES:
        _city_graph(g, plan)
    jx, jy, jz = L.FOREST_NODES["F_J1"]
    g.node("F_J1", (jx, jy, jz), "Forest")
    for sid, a, b, controls in L.FOREST_ROADS:
        pts = expand_controls(controls)
        path = _catmull_rom(pts, 1.0)
        pa, pb = g.nodes[a].pos, g.nodes[b].pos
        assert m.dist2d(path[0], pa) < 0.01 and m.dist2d(path[-1], pb) < 0.01, sid
        path[0], path[-1] = pa, pb
        g.add(a, b, (1, 1), "Forest", path, "forest", L.FOREST_SPEED, sid)
    g.compute_trims()
    return g


def city_node_id(plan, i, j):
    return f"{plan.prefix}{i}_{j}"


def _city_graph(g, plan):
    y = plan.y
    for i, x in enumerate(plan.xs):
        for j, z in enumerate(plan.zs):
            g.node(city_node_id(plan, i, j), (x, y, z), plan.zone)
    for i, x in enumerate(plan.xs):
        for j in range(len(plan.zs) - 1):
            a, b = city_node_id(plan, i, j), city_node_id(plan, i, j + 1)
            g.add(a, b, (1, 1), plan.zone, _straight(g.nodes[a].pos, g.nodes[b].pos), "street", L.CITY_SPEED)
    for j, z in enumerate(plan.zs):
        lanes = (2, 2) if z in plan.wide_z else (1, 1)
        for i in range(len(plan.xs) - 1):
            a, b = city_node_id(plan, i, j), city_node_id(plan, i + 1, j)
            g.add(a, b, lanes, plan.zone, _straight(g.nodes[a].pos, g.nodes[b].pos), "street", L.CITY_SPEED)
    x0, z0, x1, z1 = plan.rect
    for nid, side, c in plan.openings:
        if side == "W":
            inner = city_node_id(plan, 0, plan.zs.index(c))
            pos = (x0, y, c)
        elif side == "E":
            inner = city_node_id(plan, len(plan.xs) - 1, plan.zs.index(c))
            pos = (x1, y, c)
        elif side == "N":
            inner = city_node_id(plan, plan.xs.index(c), len(plan.zs) - 1)
            pos = (c, y, z1)
        else:
            inner = city_node_id(plan, plan.xs.index(c), 0)
            pos = (c, y, z0)
        g.node(nid, pos, plan.zone)
        g.add(inner, nid, (1, 1), plan.zone, _straight(g.nodes[inner].pos, pos), "street", L.CITY_SPEED)


def gates():
    """Every gate: (node id, city zone, position, outward normal from the city into the forest)."""
    out = []
    for plan in L.CITIES:
        x0, z0, x1, z1 = plan.rect
        for nid, side, c in plan.openings:
            pos, normal = {
                "W": ((x0, plan.y, c), (-1.0, 0.0, 0.0)),
                "E": ((x1, plan.y, c), (1.0, 0.0, 0.0)),
                "N": ((c, plan.y, z1), (0.0, 0.0, 1.0)),
                "S": ((c, plan.y, z0), (0.0, 0.0, -1.0)),
            }[side]
            out.append((nid, plan.zone, pos, normal))
    return out


def nearest_on_roads(graph, x, z, zone=None):
    """The nearest centre point of any segment (of `zone` if given): (distance, point, segment)."""
    best = (float("inf"), None, None)
    for seg in graph.segments:
        if zone is not None and seg.zone != zone:
            continue
        for a, b in zip(seg.path, seg.path[1:]):
            d = m.segment_distance(x, z, (a[0], a[2]), (b[0], b[2]))
            if d < best[0]:
                vx, vz = b[0] - a[0], b[2] - a[2]
                l2 = vx * vx + vz * vz
                t = 0.0 if l2 == 0 else m.clamp(((x - a[0]) * vx + (z - a[2]) * vz) / l2, 0.0, 1.0)
                best = (d, m.lerp3(a, b, t), seg)
    return best
