"""Props the car can knock over: traffic cones, litter bins, warning signs, portable barriers,
benches and lamp posts, each its own entity with a `Crashable` (docs/props.md).

Where they stand: in the cities on the sidewalks, at the junction corners (a sign, a group of
cones, a barrier or a lamp post just behind the kerb) and along the kerbs between them (bins at
the kerb, benches set back facing the road); in the forest on the verges just past the kerb
stones (barriers on the outside of bends, warning signs ahead of them, cones, and now and then a
bin and a bench at a lay-by). A place is kept only when the prop stands off every road and its
junction patch, clear of the start points, of every zone trigger volume, of the street lamps,
traffic-light poles, chevron boards and checkpoint gates, and of the other props; `problems()`
checks the result again before anything is written.

Each prop is drawn in its own frame: it stands on its origin and its front (+z) looks at the road.
At rest it has a trigger box reaching `TRIGGER_MARGIN` past it on layer "Crashable Off", which
only cars and crashed props touch; the Crashable arms it when a car comes that close."""

import math
import random

from . import checks as CHK
from . import city as C
from . import layout as L
from . import materials as MAT
from . import mathutil as m
from . import props
from . import roads as R
from . import streaming as STM
from . import street as ST
from . import terrain as T
from . import trafficlights as TL
from .mesh import Mesh

RESTING_LAYER = "Crashable Off"
TRIGGER_MARGIN = 0.8  # m the trigger reaches past the prop on each side: arms it a few steps before a hit
START_CLEARANCE = 6.0  # m from any start point: a car put down there never starts in a prop
VOLUME_CLEARANCE = 1.0  # m outside every zone trigger volume
ROAD_CLEARANCE = 0.2  # m between a prop's footprint and the road's edge (or a junction patch)
# Zone trigger volumes kept clear: the wait volumes on the gates and the unload volumes across
# the roads. The load volumes (90 m by 180 m at each gate) and the park's (40 m and 80 m round
# it) cover a third of each city; props stand in them, which costs nothing: the collision matrix
# lets zone triggers touch the player car alone.
KEPT_CLEAR = ("LoadingWait", "Unload")
FURNITURE_CLEARANCE = 1.2  # m from lamps, traffic-light poles, boards and checkpoint gate posts
PROP_SPACING = 0.9  # m between the footprints of two props

# Few materials of their own (each is a draw call in every static batch cell that has it): the
# reflective white and red of cones, signs and barriers are one each; the black of a cone's foot
# and a bin's lid are the tyres' and the signals' housings.
MAT.MATERIALS.update({
    "ConeOrange": {"color": "#F2581B", "smoothness": 0.35},
    "ReflectiveWhite": {"color": "#F4F4EE", "emission": "#3A3A36", "smoothness": 0.6},
    "ReflectiveRed": {"color": "#CC1A1C", "emission": "#300404", "smoothness": 0.45},
    "BinGreen": {"color": "#2F6B3A", "smoothness": 0.35},
    "SignBack": {"color": "#8C9096", "smoothness": 0.5},
})


class Kind:
    def __init__(self, name, build, materials, mass, sound, respawnable=True, is_plane=False, radius=0.3):
        self.name = name
        lo, hi = build().bounds()
        # The footprint in the prop's frame: (x0, z0, x1, z1), its front towards +z.
        self.footprint = (lo[0], lo[2], hi[0], hi[2])
        self.build = build  # () -> Mesh in the prop's own frame
        self.materials = materials
        self.mass = mass  # kg
        self.sound = sound  # content path of the crash sound
        self.respawnable = respawnable
        self.is_plane = is_plane
        self.radius = radius  # m: half the footprint's larger side


# ----- the meshes -----

def cone_mesh():
    """A traffic cone 0.75 m tall: a square black foot, an orange body with a white band."""
    mesh = Mesh("PropCone", ["Orange", "Band", "Foot"], precision=3)
    mesh.box("Foot", "Foot", (0.0, 0.02, 0.0), (0.42, 0.04, 0.42), bottom=True)
    r0, r1, h = 0.17, 0.025, 0.71
    y0 = 0.04
    band = (0.40, 0.58)  # of the body's height

    def radius(t):
        return r0 + (r1 - r0) * t

    for (t0, t1), sub in (((0.0, band[0]), "Orange"), (band, "Band"), ((band[1], 1.0), "Orange")):
        props.tapered(mesh, sub, 0.0, y0 + h * t0, 0.0, radius(t0), radius(t1), h * (t1 - t0), 14)
    mesh.face("Orange", props.ring(0.0, y0 + h, 0.0, r1, 14), (0.0, 1.0, 0.0))
    return mesh


def bin_mesh():
    """A litter bin: a green drum on a short black foot, under a black domed lid with a slot."""
    mesh = Mesh("PropBin", ["Body", "Lid"], precision=3)
    props.prism(mesh, "Lid", 0.0, 0.0, 0.0, 0.26, 0.06, 16, top=False)
    props.prism(mesh, "Body", 0.0, 0.06, 0.0, 0.29, 0.78, 16, top=False)
    # The lid: a rim a little wider than the drum, a low dome, and the opening's dark face in front.
    props.prism(mesh, "Lid", 0.0, 0.84, 0.0, 0.315, 0.05, 16)
    props.cone(mesh, "Lid", 0.0, 0.89, 0.0, 0.30, 0.12, 16, bottom=False)
    mesh.box("Lid", "Lid", (0.0, 0.96, 0.0), (0.14, 0.04, 0.05))  # the handle
    mesh.face("Lid", [(-0.12, 0.70, 0.292), (0.12, 0.70, 0.292), (0.12, 0.80, 0.292), (-0.12, 0.80, 0.292)], (0.0, 0.0, 1.0))
    return mesh


def sign_mesh():
    """A warning sign: a triangle, red round a white face, on a grey post 2.3 m tall."""
    mesh = Mesh("PropSign", ["Post", "Red", "White", "Back"], precision=3)
    props.prism(mesh, "Post", 0.0, -0.05, 0.0, 0.035, 2.0, 8)
    props.prism(mesh, "Post", 0.0, -0.05, 0.0, 0.09, 0.08, 8)  # the foot
    cy, side = 2.02, 0.75
    h = side * math.sqrt(3) / 2

    def triangle(scale, z):
        k = scale
        return [(-side / 2 * k, cy - h / 3 * k, z), (side / 2 * k, cy - h / 3 * k, z), (0.0, cy + 2 * h / 3 * k, z)]

    mesh.face("Red", triangle(1.0, 0.04), (0.0, 0.0, 1.0))
    mesh.face("White", triangle(0.72, 0.045), (0.0, 0.0, 1.0))
    mesh.face("Back", triangle(1.0, 0.035), (0.0, 0.0, -1.0))
    # The exclamation mark, dark like the post: a bar and a dot.
    mesh.box("Post", "Post", (0.0, cy + 0.03, 0.047), (0.035, 0.16, 0.004))
    mesh.box("Post", "Post", (0.0, cy - 0.09, 0.047), (0.035, 0.035, 0.004))
    return mesh


def barrier_mesh():
    """A portable barrier 1.6 m wide: a red-and-white striped board on two splayed metal feet."""
    mesh = Mesh("PropBarrier", ["Red", "White", "Feet"], precision=3)
    width, y0, y1, depth = 1.6, 0.62, 0.95, 0.04
    stripes = 8
    for k in range(stripes):
        x0 = -width / 2 + width * k / stripes
        sub = "Red" if k % 2 == 0 else "White"
        mesh.box(sub, sub, (x0 + width / stripes / 2, (y0 + y1) / 2, 0.0), (width / stripes, y1 - y0, depth), bottom=True)
    for x in (-0.65, 0.65):
        mesh.box("Feet", "Feet", (x, 0.48, -0.03), (0.04, 0.96, 0.04))
        mesh.box("Feet", "Feet", (x, 0.02, -0.03), (0.06, 0.04, 0.55))
    return mesh


def bench_mesh():
    """A park bench: wooden seat and back on metal legs; a seated person faces +z."""
    mesh = Mesh("PropBench", ["Wood", "Metal"], precision=3)
    props.bench(mesh, None, 0.0, 0.0, 0.0, 0.0)
    return mesh


def lamp_post_mesh():
    """A lantern on a slim post, 4.4 m: the park's lamp."""
    mesh = Mesh("PropLampPost", ["Metal", "Lamp"], precision=3)
    props.lamp(mesh, None, 0.0, 0.0, 0.0)
    return mesh


PLASTIC = "audio/PropPlastic.wav"
METAL = "audio/PropMetal.wav"
WOOD = "audio/PropWood.wav"

KINDS = {k.name: k for k in (
    Kind("Cone", cone_mesh, ["ConeOrange", "ReflectiveWhite", "Tyre"], 3.0, PLASTIC, radius=0.21),
    Kind("Bin", bin_mesh, ["BinGreen", "SignalHousing"], 14.0, PLASTIC, radius=0.32),
    # A sign is a thin plate: its box, a little thicker, collides instead of the plate's hull.
    Kind("Sign", sign_mesh, ["LampPole", "ReflectiveRed", "ReflectiveWhite", "SignBack"], 12.0, METAL, is_plane=True,
         radius=0.38),
    Kind("Barrier", barrier_mesh, ["ReflectiveRed", "ReflectiveWhite", "Metal"], 10.0, METAL, radius=0.8),
    # A bench that was knocked over is broken: it is cleared away, not put back.
    Kind("Bench", bench_mesh, ["Wood", "Metal"], 40.0, WOOD, respawnable=False, radius=0.9),
    Kind("LampPost", lamp_post_mesh, ["Metal", "LampGlass"], 60.0, METAL, radius=0.24),
)}


class Placement:
    def __init__(self, kind, pos, heading):
        self.kind = kind
        self.pos = pos
        self.heading = heading  # degrees: the prop's front looks this way

    def footprint(self):
        return KINDS[self.kind].radius


# ----- where they stand -----

class _Placer:
    """Keeps the places that pass every rule, in the order they are offered."""

    def __init__(self, graph, zone, volumes, avoid):
        self.graph = graph
        self.zone = zone
        self.volumes = volumes
        self.avoid = avoid  # (x, z) of street furniture to keep clear of
        self.starts = [sp for _, _, sp in CHK.start_points(graph)]
        self.placed = []

    def offer(self, kind, pos, heading):
        r = KINDS[kind].radius
        if _blocked(self.graph, self.zone, self.volumes, self.starts, self.avoid, pos, r, kind, heading):
            return False
        if any(m.dist2d(pos, p.pos) < r + p.footprint() + PROP_SPACING for p in self.placed):
            return False
        self.placed.append(Placement(kind, pos, heading))
        return True


def footprint_corners(kind, pos, heading):
    """(x, z) of the four corners of a prop's footprint, standing at pos and turned to heading."""
    x0, z0, x1, z1 = KINDS[kind].footprint
    r = math.radians(heading)
    c, s = math.cos(r), math.sin(r)
    # A heading turns +z towards +x: local (x, z) -> world (x c + z s, -x s + z c).
    return [(pos[0] + x * c + z * s, pos[2] - x * s + z * c) for x, z in ((x0, z0), (x1, z0), (x1, z1), (x0, z1))]


CAR_HALF_WIDTH = 0.9  # m: how far a traffic car reaches from the lane it follows


def _junction_boxes(graph, zone):
    """Where the traffic's lane connectors run at the zone's junctions and bends, grown by a car's
    half width and ROAD_CLEARANCE: (node position, half size, square) — a square box round the
    node for the cities' grid-aligned nodes, else a circle. The traffic's lanes stop short of a
    junction by the widest road's half width plus 3 m (half that plus 0.5 m at a bend) and join
    by curves that stay within that square (docs/traffic.md); a left turn crosses the sidewalk's
    corner on its way."""
    out = []
    kinds = ST.road_ends(graph)
    for nid, node in graph.nodes.items():
        if node.zone != zone and not any(seg.zone == zone for seg, _ in node.ends):
            continue
        kind = kinds[nid]
        if kind not in ("junction", "turn"):
            continue
        hw = max(seg.half_width for seg, _ in node.ends)
        trim = hw + 3.0 if kind == "junction" else (hw + 3.0) / 2 + 0.5
        square = zone != "Forest"
        reach = (trim if square else trim * math.sqrt(2.0)) + CAR_HALF_WIDTH + ROAD_CLEARANCE
        out.append((node.pos, reach, square))
    return out


_BOXES = {}


def _in_junction(graph, zone, x, z, r):
    key = (id(graph), zone)
    if key not in _BOXES:
        _BOXES[key] = _junction_boxes(graph, zone)
    for p, reach, square in _BOXES[key]:
        if square:
            if abs(x - p[0]) < reach + r and abs(z - p[2]) < reach + r:
                return True
        elif math.hypot(x - p[0], z - p[2]) < reach + r:
            return True
    return False


def _blocked(graph, zone, volumes, starts, avoid, pos, r, kind=None, heading=0.0):
    """Why a prop of footprint radius r may not stand at pos: None when it may."""
    # Out of the turning paths: its footprint's corners (a bare point keeps its radius clear).
    points = footprint_corners(kind, pos, heading) + [(pos[0], pos[2])] if kind else [(pos[0], pos[2])]
    if any(_in_junction(graph, zone, x, z, 0.0 if kind else r) for x, z in points):
        return "in a junction's turning paths"
    if CHK._over_a_road(graph, zone, pos[0], pos[2], r + ROAD_CLEARANCE):
        # Near a road: its footprint's corners decide (a long barrier stands along the kerb).
        corners = footprint_corners(kind, pos, heading) if kind else []
        if not corners or any(CHK._over_a_road(graph, zone, x, z, ROAD_CLEARANCE) for x, z in corners + [(pos[0], pos[2])]):
            return "on a road"
    if any(m.dist2d(pos, sp) < START_CLEARANCE for sp in starts):
        return "near a start point"
    for v in volumes:
        if v.mode in KEPT_CLEAR and not v.subzone and v.contains((pos[0], v.centre[1], pos[2]), r + VOLUME_CLEARANCE):
            return f"in the zone trigger {v.name}"
    if any(math.hypot(pos[0] - x, pos[2] - z) < r + FURNITURE_CLEARANCE for x, z in avoid):
        return "against street furniture"
    return None


def _city_furniture(plan, graph, city, volumes):
    """(x, z) of what stands on a city's sidewalks already: lamps, traffic-light poles, boards,
    and the checkpoint gates' posts."""
    out = [(p[0], p[2]) for p, _ in city.lamps]
    out += [(b[2][0], b[2][2]) for b in city.boards]
    for nid, (x, _, z) in TL.lit_nodes(plan):
        half = max(seg.half_width for seg in graph.segments if nid in (seg.a, seg.b)) + TL.CORNER_SETBACK
        out += [(x + sx * half, z + sz * half) for sx in (-1, 1) for sz in (-1, 1)]
    if plan.zone == "City_B":
        from .checks import start_points
        from .scenes import checkpoint_gates
        for x, z, heading, hw in checkpoint_gates(graph, volumes, start_points(graph)):
            d = m.heading_dir(heading)
            r = m.right_of(d)
            for side in (-1, 1):
                out.append((x + r[0] * side * (hw + 1.2), z + r[2] * side * (hw + 1.2)))
    return out


# What a junction corner gets, in turn (a seeded choice among them).
CORNER_KINDS = ["Sign", "Cones", "Barrier", "LampPost", "Sign", "Cones"]
SIDE_STEP = 14.0  # m between the props along a block's side


def city_props(plan, graph, city, volumes):
    """The crashable props of a city zone, as Placements."""
    rng = random.Random(plan.seed + 300)
    placer = _Placer(graph, plan.zone, volumes, _city_furniture(plan, graph, city, volumes))
    top = plan.y + L.KERB_HEIGHT
    for a, b, (x0, z0, x1, z1) in C.blocks(plan):
        if (a, b) == plan.park:
            continue
        # The four sides: a point on the kerb line, the direction along it, the way to the road.
        sides = [((x0, z0), (1.0, 0.0), (0.0, -1.0), x1 - x0), ((x1, z1), (-1.0, 0.0), (0.0, 1.0), x1 - x0),
                 ((x1, z0), (0.0, 1.0), (1.0, 0.0), z1 - z0), ((x0, z1), (0.0, -1.0), (-1.0, 0.0), z1 - z0)]
        for (cx, cz), (tx, tz), (nx, nz), length in sides:
            heading = m.heading_of((nx, 0.0, nz))

            def at(along, inset):
                return (cx + tx * along - nx * inset, top, cz + tz * along - nz * inset)

            # The corner at the start of this side, just past where turning traffic sweeps.
            kind = rng.choice(CORNER_KINDS)
            first = _corner_clearance(graph, plan.zone, (cx, cz), (tx, tz))
            if kind == "Cones":
                for k in range(3):
                    placer.offer("Cone", at(first + 0.3 + 1.15 * k, 0.5), heading)
            elif kind == "Barrier":
                placer.offer("Barrier", at(first + 0.9, 0.5), heading)
            elif kind == "LampPost":
                placer.offer("LampPost", at(first + 0.3, 0.7), heading)
            else:
                placer.offer("Sign", at(first + 0.45, 0.55), heading)
            # Along the side: bins at the kerb, benches set back, every SIDE_STEP metres.
            n = int((length - 12.0) // SIDE_STEP)
            for k in range(n):
                along = 6.0 + (length - 12.0) * (k + 0.5) / n + rng.uniform(-1.5, 1.5)
                if rng.random() < 0.55:
                    placer.offer("Bin", at(along, 0.55), heading)
                else:
                    placer.offer("Bench", at(along, 2.15), heading)
    return placer.placed


def _corner_clearance(graph, zone, corner, along):
    """Metres along the kerb from a block's corner to the first place outside the junction box
    there (at least 1.2 m)."""
    d = 1.2
    while d < 20.0 and _in_junction(graph, zone, corner[0] + along[0] * d, corner[1] + along[1] * d, 0.25):
        d += 0.25
    return d


FOREST_STEP = 28.0  # m between the places looked at along a forest road
VERGE = 0.4 + 0.9  # m past the road's edge: over the kerb stones, onto the verge


def forest_props(graph, grids, volumes):
    """The crashable props of the forest, on its verges, as Placements."""
    rng = random.Random(707)
    placer = _Placer(graph, "Forest", volumes, [(b[2][0], b[2][2]) for b in ST.end_boards(graph, "Forest", lambda x, z: T.ground_height(grids, x, z))])
    for seg in graph.zone_segments("Forest"):
        if seg.kind != "forest":
            continue
        n = int(seg.length // FOREST_STEP)
        for k in range(1, n):
            s = seg.length * k / n
            p, d = seg.point_at(s)
            ahead, _ = seg.point_at(s + 12.0)
            behind, _ = seg.point_at(s - 12.0)
            # Which way the road bends here: the outside of the bend is where a car runs wide.
            turn = (ahead[0] - p[0]) * (p[2] - behind[2]) - (ahead[2] - p[2]) * (p[0] - behind[0])
            bend = abs(turn) > 6.0
            r = m.right_of(d)
            if bend:
                side = 1.0 if turn > 0 else -1.0
                kinds = ["Barrier", "Barrier", "Sign"]
            else:
                side = 1.0 if rng.random() < 0.5 else -1.0
                kinds = [rng.choice(["Cones", "Sign", "Bin", "Bench", "Cones", "LampPost"])]
            for j, kind in enumerate(kinds):
                along = (j - (len(kinds) - 1) / 2) * 2.2
                q = (p[0] + d[0] * along, p[2] + d[2] * along)
                if kind == "Cones":
                    for c in range(3):
                        _forest_offer(placer, grids, seg, "Cone", q, d, r, side, 0.25, c * 1.2)
                else:
                    setback = {"Bench": 1.4, "Bin": 0.4}.get(kind, 0.3)
                    _forest_offer(placer, grids, seg, kind, q, d, r, side, setback, 0.0)
    return placer.placed


def _forest_offer(placer, grids, seg, kind, q, d, r, side, setback, along):
    radius = KINDS[kind].radius
    off = seg.half_width + VERGE + radius + setback
    x = q[0] + r[0] * off * side + d[0] * along
    z = q[1] + r[2] * off * side + d[2] * along
    # Level ground only: a prop on a slope would float at one edge.
    heights = [T.ground_height(grids, x + dx, z + dz) for dx in (-radius, radius) for dz in (-radius, radius)]
    if any(h is None for h in heights) or max(heights) - min(heights) > 0.2:
        return False
    y = T.ground_height(grids, x, z)
    heading = m.heading_of((-r[0] * side, 0.0, -r[2] * side))
    return placer.offer(kind, (x, min(heights) if kind == "Barrier" else y, z), heading)


# ----- the scene entities -----

def meshes():
    return {name: kind.build() for name, kind in KINDS.items()}


FIRST_ID = 50001  # local ids of the props' entities, clear of the scene's others


def entity_tree(out, placements, entity, comp):
    """The zone's "CrashableProps" entity: one child per prop, named after its kind."""
    built = meshes()
    paths = {name: out.mesh(mesh) for name, mesh in built.items()}
    children = []
    counts = {}
    for p in placements:
        kind = KINDS[p.kind]
        mesh = built[p.kind]
        lo, hi = mesh.bounds()
        size = [hi[i] - lo[i] + (2 * TRIGGER_MARGIN if i != 1 else 0.2) for i in range(3)]
        centre = [(hi[i] + lo[i]) / 2 for i in range(3)]
        n = counts.get(p.kind, 0)
        counts[p.kind] = n + 1
        eid = FIRST_ID + len(children)
        children.append(entity(f"{p.kind}_{n:03d}", eid, layer=RESTING_LAYER,
                               position=p.pos, rotation=(0, p.heading, 0), components=[
            comp("MeshRenderer", {"mesh": paths[p.kind], "materials": [MAT.path(x) for x in kind.materials]}),
            comp("BoxCollider", {"isTrigger": True, "size": [round(v, 3) for v in size],
                                 "center": [round(v, 3) for v in centre]}),
            comp("Crashable", {"crashSound": kind.sound, "trigger": {"ref": eid}, "mass": kind.mass,
                               "respawnable": kind.respawnable, "isPlane": kind.is_plane})]))
    return entity("CrashableProps", children=children)


# ----- checks -----

def problems(graph, volumes, by_zone, cities, grids):
    """What is wrong with the placements {zone: [Placement]}: props on a road, near a start point,
    in a trigger volume, too few in a zone, a city prop off the sidewalks, a forest prop off the
    ground."""
    out = []
    starts = [sp for _, _, sp in CHK.start_points(graph)]
    furniture = {c.plan.zone: _city_furniture(c.plan, graph, c, volumes) for c in cities}
    blocks = {c.plan.zone: C.blocks(c.plan) for c in cities}
    for zone, placements in by_zone.items():
        if len(placements) < 60:
            out.append(f"{zone}: only {len(placements)} crashable props")
        for p in placements:
            why = _blocked(graph, zone, volumes, starts, furniture.get(zone, ()), p.pos, p.footprint(), p.kind, p.heading)
            if why:
                out.append(f"{zone}: the {p.kind} at ({p.pos[0]:.1f}, {p.pos[2]:.1f}) stands {why}")
            corners = footprint_corners(p.kind, p.pos, p.heading)
            if zone in blocks and not any(all(m.in_rect(x, z, r, margin=-0.1) for x, z in corners) for _, _, r in blocks[zone]):
                out.append(f"{zone}: the {p.kind} at ({p.pos[0]:.1f}, {p.pos[2]:.1f}) is not on a sidewalk")
            if zone == "Forest":
                g = T.ground_height(grids, p.pos[0], p.pos[2])
                if g is None or abs(g - p.pos[1]) > 0.2:
                    out.append(f"Forest: the {p.kind} at ({p.pos[0]:.1f}, {p.pos[2]:.1f}) is off the ground")
    return out
