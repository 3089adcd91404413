"""Checks of the generated world that are cheaper to make here than in the game: start points on
their roads, ground under the roads, the streaming volumes' rules, the road graph's shape."""


from . import city as C
from . import workshop as WS
from . import layout as L
from . import props as PROPS
from . import street as STREET
from . import world as W
from . import mathutil as m
from . import roads as R
from . import scenes as S
from . import streaming as ST
from . import terrain as T

CAR_HALF_WIDTH = 0.9
START_CLEARANCE = STREET.START_CLEARANCE  # no street furniture within a car's length of a start point


def road_surface_under(graph, zone, x, z):
    """(road height, how far inside the road's edge) for the road of `zone` under (x, z), or None."""
    d, p, seg = R.nearest_on_roads(graph, x, z, zone)
    if seg is not None and d <= seg.half_width:
        return p[1], seg.half_width - d
    for nid, hull in graph.patches.items():
        node = graph.nodes[nid]
        flat = [(hx, hz) for hx, hz, _ in hull]
        if node.zone == zone and _in_polygon(x, z, flat):
            return node.pos[1], _inside_distance(x, z, flat)
    return None


def _in_polygon(x, z, poly):
    inside = False
    for (ax, az), (bx, bz) in zip(poly, poly[1:] + poly[:1]):
        if (az > z) != (bz > z) and x < ax + (z - az) * (bx - ax) / (bz - az):
            inside = not inside
    return inside


def _inside_distance(x, z, poly):
    return min(m.segment_distance(x, z, a, b) for a, b in zip(poly, poly[1:] + poly[:1]))


def start_points(graph):
    out = [(f"row {row}", zone, pos) for row, zone, pos, _ in L.VARIANT_SPAWNS]
    for zone in L.ZONES:
        out.append((f"{zone} spawn point", zone, S.zone_spawn_point(graph, zone)))
    out.append(("checkpoint start", "City_B", S.checkpoint_start()[0]))
    return out


def run(graph, grids, volumes, trees, cities=()):
    problems = []
    for name, zone, pos in start_points(graph):
        under = road_surface_under(graph, zone, pos[0], pos[2])
        if under is None:
            problems.append(f"{name} ({pos[0]}, {pos[2]}) is on no road of {zone}")
            continue
        y, inside = under
        drop = pos[1] - y
        if not 0.02 <= drop <= 0.6:
            problems.append(f"{name}: the road is {drop:.3f} m below it (wanted 0.02 … 0.6)")
        if inside < CAR_HALF_WIDTH:
            problems.append(f"{name}: only {inside:.2f} m inside the road's edge")
    for seg in graph.zone_segments("Forest"):
        for p, r in R._sections(seg):
            for off in (-seg.half_width, 0.0, seg.half_width):
                x, z = p[0] + r[0] * off, p[2] + r[2] * off
                g = T.ground_height(grids, x, z)
                if g is not None and g > p[1] - 0.02:
                    problems.append(f"{seg.id}: ground {g - p[1]:+.2f} m against the road at ({x:.0f}, {z:.0f})")
                    break
    problems += ST.check(volumes, start_points(graph))
    problems += _graph_problems(graph)
    forest = [S.forest_boards(graph, grids)]
    problems += road_end_problems(graph, [c.boards for c in cities] + forest)
    problems += furniture_problems(graph, volumes, cities, forest[0])
    problems += far_ground_problems()
    problems += workshop_problems(graph, volumes)
    return problems


def road_end_problems(graph, board_lists):
    """Every road end turns, runs on, meets other roads, or is closed by a barrier; every
    T-junction has a board across its far side."""
    problems = []
    boards = {(b[0], b[1]) for boards in board_lists for b in boards}
    for nid, kind in STREET.road_ends(graph).items():
        if kind == "end" and ("barrier", nid) not in boards:
            problems.append(f"the road ends at {nid} with no barrier")
    for zone in L.ZONES:
        for node, _, _ in STREET.t_junctions(graph, zone):
            if ("chevron", node.id) not in boards:
                problems.append(f"the T-junction {node.id} has no board across its far side")
    return problems


def _over_a_road(graph, zone, x, z, margin):
    d, _, seg = R.nearest_on_roads(graph, x, z, zone)
    if seg is not None and d < seg.half_width + margin:
        return True
    for nid, hull in graph.patches.items():
        if graph.nodes[nid].zone == zone:
            flat = [(hx, hz) for hx, hz, _ in hull]
            if _in_polygon(x, z, flat) or _inside_distance(x, z, flat) < margin:
                return True
    return False


def furniture_problems(graph, volumes, cities, forest_boards=()):
    """Lamps stand on the sidewalks, and lamps and road-end boards stand off the roads, clear of
    every start point and out of the gates' wait volumes (which sit where a car must pass)."""
    problems = []
    starts = start_points(graph)
    waits = [v for v in volumes if v.mode == "LoadingWait"]
    for city in cities:
        zone = city.plan.zone
        blocks = C.blocks(city.plan)
        things = [(f"lamp at ({p[0]:.1f}, {p[2]:.1f})", p, PROPS.LAMP_POLE_RADIUS + 0.1) for p, _ in city.lamps]
        things += [(f"{kind} board of {nid}", p, 0.3) for kind, nid, p, _, _ in city.boards if kind == "chevron"]
        for name, p, margin in things:
            if _over_a_road(graph, zone, p[0], p[2], margin):
                problems.append(f"{zone}: the {name} stands on a road")
            for sname, szone, sp in starts:
                if m.dist2d(p, sp) < START_CLEARANCE:
                    problems.append(f"{zone}: the {name} is within {START_CLEARANCE} m of {sname}")
            for v in waits:
                if v.contains(p, margin):
                    problems.append(f"{zone}: the {name} stands in the wait volume {v.name}")
        for p, _ in city.lamps:
            if not any(m.in_rect(p[0], p[2], r, margin=-0.2) for _, _, r in blocks):
                problems.append(f"{zone}: the lamp at ({p[0]:.1f}, {p[2]:.1f}) is not on a sidewalk")
    for kind, nid, p, _, _ in forest_boards:
        if kind == "chevron" and _over_a_road(graph, "Forest", p[0], p[2], 0.3):
            problems.append(f"Forest: the board of {nid} stands on a road")
        for sname, _, sp in starts:
            if m.dist2d(p, sp) < START_CLEARANCE:
                problems.append(f"Forest: the board of {nid} is within {START_CLEARANCE} m of {sname}")
    return problems


def far_ground_problems():
    """The far ground stays 1.5 m under the zones wherever there is a zone, so that it never
    shows through a zone's ground or its stand-in."""
    problems = []
    mesh = W.far_ground()
    for p in mesh.positions:
        if L.zone_at(p[0], p[2]) is not None and W.world_distance(p[0], p[2]) == 0.0 and p[1] > W.FAR_Y + 1e-6:
            if any(L.zone_at(p[0] + dx, p[2] + dz) is None for dx in (-0.5, 0.5) for dz in (-0.5, 0.5)):
                continue  # on the outline itself
            problems.append(f"the far ground rises to {p[1]:.2f} under the zone at ({p[0]:.0f}, {p[2]:.0f})")
            break
    return problems


def _graph_problems(graph):
    problems = []
    ids = [s.id for s in graph.segments]
    if len(set(ids)) != len(ids):
        problems.append("segment ids repeat")
    seen, stack = set(), [next(iter(graph.nodes))]
    while stack:
        n = stack.pop()
        if n in seen:
            continue
        seen.add(n)
        for seg, at_start in graph.nodes[n].ends:
            stack.append(seg.b if at_start else seg.a)
    if len(seen) != len(graph.nodes):
        problems.append(f"the road graph falls apart: {len(graph.nodes) - len(seen)} nodes unreachable")
    return problems


def summary(graph, volumes, trees):
    lines = []
    for zone in L.ZONES:
        segs = graph.zone_segments(zone)
        lines.append(f"{zone}: {len(segs)} road segments, {sum(s.length for s in segs) / 1000:.2f} km")
    for seg in graph.zone_segments("Forest"):
        grade = max((abs(b[1] - a[1]) / max(m.dist2d(a, b), 1e-6), (round(a[0]), round(a[2])))
                    for a, b in zip(seg.path[::5], seg.path[5::5]))
        bend = _tightest(seg)
        lines.append(f"  {seg.id}: {seg.length:.0f} m, steepest {grade[0] * 100:.1f} % at {grade[1]}, "
                     f"tightest bend {bend[0]:.0f} m at {bend[1]}")
    lines.append(f"forest trees: {len(trees)}")
    modes = {}
    for v in volumes:
        modes[v.mode + (" (sub-zone)" if v.subzone else "")] = modes.get(v.mode + (" (sub-zone)" if v.subzone else ""), 0) + 1
    lines.append("volumes: " + ", ".join(f"{n} {k}" for k, n in sorted(modes.items())))
    for name, zone, pos in start_points(graph):
        under = road_surface_under(graph, zone, pos[0], pos[2])
        if under:
            lines.append(f"  {name:20s} {zone:7s} {pos[1] - under[0]:.3f} m above the road, "
                         f"{under[1]:.2f} m inside its edge")
    return lines


def _tightest(seg, span=6.0):
    best = (float("inf"), None)
    s = span
    while s < seg.length - span:
        a, _ = seg.point_at(s - span)
        b, _ = seg.point_at(s)
        c, _ = seg.point_at(s + span)
        ab, bc, ca = m.dist2d(a, b), m.dist2d(b, c), m.dist2d(c, a)
        cross = abs((b[0] - a[0]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[0] - a[0]))
        if cross > 1e-6:
            best = min(best, (ab * bc * ca / (2 * cross), (round(b[0]), round(b[2]))))
        s += 2.0
    return best


def workshop_problems(graph, volumes):
    """The garage's zones reach no start point and no streaming volume, and its return place lies
    outside the zone that leads into the workshop."""
    problems = []

    def rect(box, grow=0.0):
        (cx, _, cz), (sx, _, sz) = box
        return (cx - sx / 2 - grow, cz - sz / 2 - grow, cx + sx / 2 + grow, cz + sz / 2 + grow)

    def overlap(a, b):
        return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]

    for zname, box in (("OpenDoor", WS.OPEN_DOOR_ZONE), ("CarInside", WS.CAR_INSIDE_ZONE)):
        r = rect(box)
        for name, _, pos in start_points(graph):
            if r[0] - CAR_HALF_WIDTH * 3 < pos[0] < r[2] + CAR_HALF_WIDTH * 3 and r[1] - 3 < pos[2] < r[3] + 3:
                problems.append(f"the workshop's {zname} zone reaches {name}")
        for v in volumes:
            if overlap(r, v.rect()):
                problems.append(f"the workshop's {zname} zone overlaps the volume {v.name}")
    (x, _, z), _ = WS.RETURN_PLACE
    inside = rect(WS.CAR_INSIDE_ZONE, grow=2.5)  # half a car's length round the zone
    if inside[0] < x < inside[2] and inside[1] < z < inside[3]:
        problems.append("the workshop's return place is within a car's reach of its CarInside zone")
    return problems
