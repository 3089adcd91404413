"""Street furniture of the cities: street lamps along the sidewalks, and the boards that close
every road end — a chevron board across the far side of a T-junction (where a street meets the
outer street and goes no further), and a barrier with a no-through-road sign where a road simply
stops (the plan has none today; the checks keep it so)."""

import math

from . import layout as L
from . import mathutil as m
from . import props
from .mesh import Mesh

LAMP_SPACING = 26.0  # metres between lamps along one street, sides alternating
LAMP_FROM_KERB = 0.6  # the pole stands this far onto the sidewalk
LAMP_JUNCTION_CLEARANCE = 6.0  # beyond a junction's patch: corners are left to crossings and signals
BOARD_BEYOND_EDGE = 1.4  # a T-junction's board stands this far past the far edge of the road
BOARD_WIDTH = 3.0
BOARD_HEIGHT = 0.6
BOARD_BOTTOM = 0.9


def road_ends(graph):
    """Every node with how the roads end there: {node id: kind} where kind is "junction" (three
    or more roads), "turn" or "through" (two), or "end" (one: a dead end)."""
    out = {}
    for nid, node in graph.nodes.items():
        n = len(node.ends)
        if n >= 3:
            out[nid] = "junction"
        elif n == 2:
            u0 = node.ends[0][0].end_direction(node.ends[0][1])
            u1 = node.ends[1][0].end_direction(node.ends[1][1])
            out[nid] = "through" if m.dot(u0, u1) < -0.996 else "turn"
        else:
            out[nid] = "end"
    return out


def t_junctions(graph, zone):
    """The zone's T-junctions: (node, the arriving street's direction from the node, the half
    width of the road that crosses it). A T is a node of three roads, two of them in line."""
    out = []
    for nid, node in graph.nodes.items():
        if node.zone != zone or len(node.ends) != 3:
            continue
        dirs = [(seg, seg.end_direction(at_start)) for seg, at_start in node.ends]
        for k, (seg, u) in enumerate(dirs):
            others = [d for j, d in enumerate(dirs) if j != k]
            if m.dot(others[0][1], others[1][1]) < -0.996 and abs(m.dot(u, others[0][1])) < 0.05:
                out.append((node, u, others[0][0].half_width))
                break
    return out


def end_boards(graph, zone, ground=None):
    """Boards closing the zone's road ends: (kind, node id, position, heading, width). The board's front
    looks along its heading, back at the driver coming to the end. `ground(x, z)` gives the
    height of the ground it stands on (the flat city ground by default)."""
    out = []
    y_of = {p.zone: p.y for p in L.CITIES}
    for node, u, hw in t_junctions(graph, zone):
        p = node.pos
        d = hw + BOARD_BEYOND_EDGE
        x, z = p[0] - u[0] * d, p[2] - u[2] * d
        y = ground(x, z) if ground else y_of[zone] - L.GROUND_BELOW_ROAD
        pos = (x, y, z)
        out.append(("chevron", node.id, pos, m.heading_of(u), BOARD_WIDTH))
    for nid, kind in road_ends(graph).items():
        node = graph.nodes[nid]
        if kind != "end" or node.zone != zone:
            continue
        seg, at_start = node.ends[0]
        u = seg.end_direction(at_start)  # from the end back along the road
        pos = (node.pos[0] - u[0] * 0.5, node.pos[1], node.pos[2] - u[2] * 0.5)
        out.append(("barrier", nid, pos, m.heading_of(u), 2 * seg.half_width + 1.0))
    return out


def board_mesh(width):
    """A chevron board on two posts in its own frame: its face looks along +z, the chevrons on
    its left half point left and on its right half right (either way round the T)."""
    mesh = Mesh(f"RoadEndBoard_{int(round(width * 10))}", ["Pole", "Chevron"], precision=3)
    half = width / 2
    for x in (-half + 0.25, half - 0.25):
        props.prism(mesh, "Pole", x, -0.1, -0.06, 0.05, BOARD_BOTTOM + BOARD_HEIGHT + 0.1, 6)
    y0, y1 = BOARD_BOTTOM, BOARD_BOTTOM + BOARD_HEIGHT
    z = 0.0
    reps = max(1, round(half / 0.8))  # chevrons about 0.8 m apart, four a texture
    for x0, x1, u0, u1 in ((-half, 0.0, reps / 4.0, 0.0), (0.0, half, 0.0, reps / 4.0)):
        # Seen from the front (looking along −z) +x is on the left: the left half's u runs leftwards.
        mesh.face("Chevron", [(x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z)], (0.0, 0.0, 1.0),
                  [(u0, 0.0), (u1, 0.0), (u1, 1.0), (u0, 1.0)])
    mesh.box("Pole", "Pole", (0.0, (y0 + y1) / 2, -0.03), (width, BOARD_HEIGHT, 0.05))
    return mesh


def barrier_mesh(width):
    """A dead end's barrier: a red-and-white beam across the road on two posts, and a
    no-through-road sign on a post at its right."""
    mesh = Mesh(f"RoadBarrier_{int(round(width * 10))}", ["Pole", "Chevron", "Sign"], precision=3)
    half = width / 2
    for x in (-half, half):
        props.prism(mesh, "Pole", x, -0.1, 0.0, 0.07, 1.2, 6)
    reps = max(1, round(width / 0.8))
    mesh.face("Chevron", [(-half, 0.7, 0.08), (half, 0.7, 0.08), (half, 1.1, 0.08), (-half, 1.1, 0.08)], (0.0, 0.0, 1.0),
              [(0.0, 0.0), (reps / 4.0, 0.0), (reps / 4.0, 1.0), (0.0, 1.0)])
    mesh.box("Pole", "Pole", (0.0, 0.9, 0.04), (width, 0.4, 0.06))
    sx = -half - 0.6  # the driver's right, seen from the front
    props.prism(mesh, "Pole", sx, -0.1, 0.0, 0.04, 2.4, 6)
    mesh.face("Sign", [(sx - 0.35, 1.9, 0.06), (sx + 0.35, 1.9, 0.06), (sx + 0.35, 2.6, 0.06), (sx - 0.35, 2.6, 0.06)],
              (0.0, 0.0, 1.0), [(1.0, 0.0), (0.0, 0.0), (0.0, 1.0), (1.0, 1.0)])
    return mesh


def board_materials(kind):
    return ["LampPole", "Chevron"] if kind == "chevron" else ["LampPole", "Chevron", "Sign"]


def _in_block(plan, blocks, x, z, margin):
    return any(m.in_rect(x, z, (r[0] + margin, r[1] + margin, r[2] - margin, r[3] - margin)) for _, _, r in blocks)


START_CLEARANCE = 4.0  # metres from any start point


def street_lamps(plan, graph, blocks, avoid=()):
    """Lamps along the zone's streets: (position, heading) with the pole on a sidewalk beside the
    kerb and the arm (the lamp's +z) reaching out over the road. One every LAMP_SPACING metres,
    sides alternating; a lamp whose side has no sidewalk (the outer street's outer side) moves to
    the other side. Streets through a gate (the green belt, no sidewalks) have none. No lamp
    stands within START_CLEARANCE of a point of `avoid` (the start points)."""
    out = []
    top = plan.y + L.KERB_HEIGHT
    for seg in graph.zone_segments(plan.zone):
        if seg.kind != "street" or any(n not in _grid_ids(plan) for n in (seg.a, seg.b)):
            continue
        s0 = seg.trim[0] + LAMP_JUNCTION_CLEARANCE
        s1 = seg.length - seg.trim[1] - LAMP_JUNCTION_CLEARANCE
        if s1 <= s0:
            continue
        n = max(1, int(math.floor((s1 - s0) / LAMP_SPACING)) + 1)
        for k in range(n):
            first = 1.0 if (k + _seg_parity(seg)) % 2 == 0 else -1.0
            placed = None
            # A lamp keeps a car's length from the start points: failing that, it moves along.
            for shift in (0.0, 5.0, -5.0):
                s = s0 + (s1 - s0) * (k + 0.5) / n + shift
                p, d = seg.point_at(s)
                r = m.right_of(d)
                for side in (first, -first):
                    off = seg.half_width + LAMP_FROM_KERB
                    x, z = p[0] + r[0] * off * side, p[2] + r[2] * off * side
                    if _in_block(plan, blocks, x, z, 0.3):
                        placed = ((x, top, z), m.heading_of((-r[0] * side, 0.0, -r[2] * side)))
                        break
                if placed and not any(m.dist2d(placed[0], sp) < START_CLEARANCE for sp in avoid):
                    break
                placed = None
            if placed:
                out.append(placed)
    return out


def _seg_parity(seg):
    return sum(ord(c) for c in seg.id) % 2


def _grid_ids(plan):
    from .roads import city_node_id
    return {city_node_id(plan, i, j) for i in range(len(plan.xs)) for j in range(len(plan.zs))}


def lamp_mesh():
    return props.street_lamp_mesh(Mesh)


def lamp_collider_size():
    w = 2 * props.LAMP_POLE_RADIUS
    return (w, props.LAMP_HEIGHT, w)

