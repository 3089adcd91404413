"""The forest tunnel: the west road (City_A's west gate to the junction in the hills) runs for
52 m under a wooded mound between the unload volume north of City_A and the bend below the
junction.

A cut-and-cover tunnel: concrete walls 5.2 m either side of the centre line with a raised
walkway along each, a flat ceiling 5.4 m over the road with a row of lamps down its middle and a
lit band along each wall, under an earth mound that falls away to the forest floor. Each portal
is a concrete face in the mound's outline round the opening, with a clearance sign hanging from
its lintel on two chains (`LimitRotation`: it hangs straight down whatever its parent does), a
marker over it that faces the camera (`Billboard`) and a warning beacon turning on its top
(`Rotate`).

One `TunnelReverb` trigger box (on the ZoneTrigger layer, which only the player car reaches, so
traffic passing through leaves the reverb alone) covers the inside from portal to portal. It is
one box and not one per piece of the bend: the reverb does not count, so a car crossing from one
box into the next would switch it off on leaving the first. The tunnel keeps clear of every zone
volume and start point, and trees and props are kept off the mound (checked in `problems`)."""

import math

from . import layout as L
from . import materials as MAT
from . import mathutil as m
from . import terrain as T
from .mesh import Collision, Mesh

ROAD = "F_W1"
S0, S1 = 160.0, 212.0  # arc lengths of the two portals along the road
STEP = 2.0
INNER = 5.2  # centre line to the inner face of a wall
WALL = 0.6
HEIGHT = 5.4  # road to ceiling
ROOF = 0.6
COVER = 1.4  # earth over the roof
SLOPE_OUT = 13.0  # the mound's foot, this far beyond the wall's outer face
WALKWAY = (3.9, 0.25)  # a walkway from this offset to the wall, this high over the road
CLEARANCE = 4.8  # the height on the hanging signs (the lowest thing over the road is the ceiling)

MAT.MATERIALS.update({
    "TunnelWall": {"color": "#D8D4C8", "emission": "#3C3A34", "smoothness": 0.45},
    "TunnelCeiling": {"color": "#6C6D70", "emission": "#141414", "smoothness": 0.2},
    "TunnelLamp": {"color": "#FFF4D6", "emission": "#FFE9B0"},
    "TunnelPortal": {"color": "#A8A49A", "smoothness": 0.15},
    "TunnelBeacon": {"color": "#FFB01E", "emission": "#C07000", "smoothness": 0.5},
})


def _segment(graph):
    return next(s for s in graph.segments if s.id == ROAD)


def stations(graph):
    """(centre point on the road, unit direction, unit right) every STEP metres, portal to portal."""
    seg = _segment(graph)
    n = int(round((S1 - S0) / STEP))
    out = []
    for k in range(n + 1):
        p, d = seg.point_at(S0 + (S1 - S0) * k / n)
        out.append((p, d, m.right_of(d)))
    return out


def _at(p, r, off, y):
    return (p[0] + r[0] * off, y, p[2] + r[2] * off)


def trigger_box(graph):
    """The reverb's trigger: (centre, size, heading) of one box round the inside, along the chord
    from portal to portal and wide enough for the bend."""
    st = stations(graph)
    a, b = st[0][0], st[-1][0]
    chord = m.normalize((b[0] - a[0], 0.0, b[2] - a[2]))
    right = m.right_of(chord)
    length = m.dist2d(a, b)
    offsets = [m.dot(m.sub(p, a), right) for p, _, _ in st]
    lo, hi = min(offsets) - INNER, max(offsets) + INNER
    y0 = min(p[1] for p, _, _ in st)
    y1 = max(p[1] for p, _, _ in st) + HEIGHT
    mid = (lo + hi) / 2
    centre = (a[0] + chord[0] * length / 2 + right[0] * mid, (y0 + y1) / 2,
              a[2] + chord[2] * length / 2 + right[2] * mid)
    return centre, (hi - lo, y1 - y0, length), m.heading_of(chord)


def footprint(graph, grow=0.0):
    """The mound's outline on the ground as a polygon of (x, z) points."""
    st = stations(graph)
    half = INNER + WALL + SLOPE_OUT + grow
    left = [(p[0] - r[0] * half, p[2] - r[2] * half) for p, _, r in st]
    right = [(p[0] + r[0] * half, p[2] + r[2] * half) for p, _, r in st]
    a, b = st[0], st[-1]
    # Out along the road over the embankments beyond the portals, and grown as asked.
    out = WING + grow  # the embankments beyond the portals
    back = [(x - a[1][0] * out, z - a[1][2] * out) for x, z in (left[0], right[0])]
    ahead = [(x + b[1][0] * out, z + b[1][2] * out) for x, z in (left[-1], right[-1])]
    return [back[0]] + left + [ahead[0], ahead[1]] + right[::-1] + [back[1]]


def _in_polygon(x, z, poly):
    inside = False
    for (ax, az), (bx, bz) in zip(poly, poly[1:] + poly[:1]):
        if (az > z) != (bz > z) and x < ax + (z - az) * (bx - ax) / (bz - az):
            inside = not inside
    return inside


def covers(graph, x, z, grow=0.0):
    return _in_polygon(x, z, footprint(graph, grow))


def _profile(p, r, ground):
    """The mound's cross-section at a station, left to right: (offset, height)."""
    y = p[1]
    top = y + HEIGHT + ROOF + COVER
    wo = INNER + WALL
    foot = wo + SLOPE_OUT
    gl = ground(p[0] - r[0] * foot, p[2] - r[2] * foot)
    gr = ground(p[0] + r[0] * foot, p[2] + r[2] * foot)
    return [(-foot, min(gl, y) - 0.3), (-wo - 4.0, top - 1.2), (-wo, top), (wo, top), (wo + 4.0, top - 1.2),
            (foot, min(gr, y) - 0.3)]


def meshes(graph, grids):
    """The tunnel's mesh (walls, walkways, ceiling, lamps, mound, portals) and its collision."""
    def ground(x, z):
        h = T.ground_height(grids, x, z)
        return L.FOREST_BASE_Y if h is None else h

    mesh = Mesh("Forest_Tunnel", ["Wall", "Ceiling", "Lamp", "Mound", "Portal"], precision=3)
    collision = Collision()
    st = stations(graph)
    for (p, d, r), (q, e, s) in zip(st, st[1:]):
        for side in (-1.0, 1.0):
            # The wall's inner face (from below the walkway to the ceiling) with a lit band along
            # it at 2.6 m; the walkway in front of it.
            fi = side * INNER
            face = [_at(p, r, fi, p[1] - 0.8), _at(q, s, fi, q[1] - 0.8), _at(q, s, fi, q[1] + HEIGHT),
                    _at(p, r, fi, p[1] + HEIGHT)]
            n = m.mul(r, -side)
            mesh.face("Wall", face, n, [(0, 0), (STEP / 3, 0), (STEP / 3, 2), (0, 2)])
            band = [_at(p, r, fi + side * -0.01, p[1] + 2.6), _at(q, s, fi + side * -0.01, q[1] + 2.6),
                    _at(q, s, fi + side * -0.01, q[1] + 2.9), _at(p, r, fi + side * -0.01, p[1] + 2.9)]
            mesh.face("Lamp", band, n)
            wx, wh = side * WALKWAY[0], WALKWAY[1]
            mesh.face("Portal", [_at(p, r, wx, p[1] + wh), _at(q, s, wx, q[1] + wh), _at(q, s, fi, q[1] + wh),
                                 _at(p, r, fi, p[1] + wh)], (0, 1, 0))
            mesh.face("Portal", [_at(p, r, wx, p[1] - 0.05), _at(q, s, wx, q[1] - 0.05), _at(q, s, wx, q[1] + wh),
                                 _at(p, r, wx, p[1] + wh)], n)
            # Collision: the wall and the walkway, as turned boxes along the chord between stations.
            mid = m.lerp3(p, q, 0.5)
            heading = m.heading_of((q[0] - p[0], 0.0, q[2] - p[2]))
            length = m.dist2d(p, q) + 0.05
            rr = m.right_of((q[0] - p[0], 0.0, q[2] - p[2]))
            c = _at(mid, rr, side * (INNER + WALL / 2), mid[1] + HEIGHT / 2 - 0.4)
            collision.box(c, (WALL, HEIGHT + 0.8, length), heading)
            c = _at(mid, rr, side * (WALKWAY[0] + INNER) / 2, mid[1] + wh / 2 - 0.05)
            collision.box(c, (INNER - WALKWAY[0], wh + 0.05, length), heading)
        # The ceiling (its lamps, one every other station, follow).
        ceil = [_at(p, r, -INNER, p[1] + HEIGHT), _at(p, r, INNER, p[1] + HEIGHT),
                _at(q, s, INNER, q[1] + HEIGHT), _at(q, s, -INNER, q[1] + HEIGHT)]
        mesh.face("Ceiling", ceil, (0, -1, 0))
        # The mound over it: each strip of the profile from this station to the next.
        a, b = _profile(p, r, ground), _profile(q, s, ground)
        for (o0, h0), (o1, h1), (u0, k0), (u1, k1) in zip(a, a[1:], b, b[1:]):
            quad = [_at(p, r, o0, h0), _at(p, r, o1, h1), _at(q, s, u1, k1), _at(q, s, u0, k0)]
            up = m.cross(m.sub(quad[1], quad[0]), m.sub(quad[3], quad[0]))
            if up[1] < 0:
                up = m.mul(up, -1)
            mesh.face("Mound", quad, m.normalize(up), [(c[0] / 4, c[2] / 4) for c in quad])
    for i, (p, d, r) in enumerate(st):
        if i % 2 == 1:
            mesh.box("Lamp", "Lamp", (p[0], p[1] + HEIGHT - 0.08, p[2]), (1.2, 0.16, 0.5), m.heading_of(d), bottom=True)
    for end, (p, d, r) in ((0, st[0]), (1, st[-1])):
        _portal(mesh, collision, p, d, r, _profile(p, r, ground), ground, outward=-1.0 if end == 0 else 1.0)
    collision.from_mesh(mesh, ["Mound"])
    return mesh, collision


HEADWALL = INNER + 1.2  # the portal's concrete face reaches this far either side of the centre line
WING = 8.0  # the wing walls and the embankment behind them run this far out from the portal


def _portal(mesh, collision, p, d, r, profile, ground, outward):
    """A portal: a concrete headwall round the opening, 0.6 m proud of the mound, and either side
    of it a wing wall running out along the road with the mound's embankment falling away behind
    it to the forest floor."""
    n = m.mul(d, outward)
    y = p[1]
    top_open = y + HEIGHT
    sill = y - 0.8
    depth = 0.6
    base = (p[0] + n[0] * depth, 0.0, p[2] + n[2] * depth)
    crown = profile[2][1] + 0.4
    hw = HEADWALL
    # Three convex pieces: the left and right of the opening, and the lintel over it; each drawn
    # as a slab, its front face and its edges back to the mound.
    pieces = [[(-hw, sill), (-INNER, sill), (-INNER, crown), (-hw, crown)],
              [(INNER, sill), (hw, sill), (hw, crown), (INNER, crown)],
              [(-INNER, top_open), (INNER, top_open), (INNER, crown), (-INNER, crown)]]
    for piece in pieces:
        mesh.face("Portal", [_at(base, r, o, h) for o, h in piece], n, [(o / 3, h / 3) for o, h in piece])
        for (o0, h0), (o1, h1) in zip(piece, piece[1:] + piece[:1]):
            do, dh = o1 - o0, h1 - h0
            no, nh = dh, -do  # the pieces run counter-clockwise in (offset, height)
            length = math.hypot(no, nh)
            normal = m.add(m.mul(r, no / length), (0.0, nh / length, 0.0))
            mesh.face("Portal", [_at(base, r, o0, h0), _at(base, r, o1, h1), _at(p, r, o1, h1), _at(p, r, o0, h0)],
                      normal)
    # A lit band over the opening, where a driver looks.
    band = [(-INNER, top_open + 0.1), (INNER, top_open + 0.1), (INNER, top_open + 0.5), (-INNER, top_open + 0.5)]
    mesh.face("Lamp", [_at(m.add(base, m.mul(n, 0.01)), r, o, h) for o, h in band], n)
    heading = m.heading_of(d)
    for side in (-1.0, 1.0):
        c = _at(m.add(p, m.mul(n, depth / 2)), r, side * (INNER + hw) / 2, (sill + crown) / 2)
        collision.box(c, (hw - INNER, crown - sill, depth), heading)

    def height_on_profile(o):
        for (o0, h0), (o1, h1) in zip(profile, profile[1:]):
            if o0 <= o <= o1:
                return h0 + (h1 - h0) * (o - o0) / (o1 - o0)
        return profile[-1][1]

    far = m.add(p, m.mul(n, WING))
    for side in (-1.0, 1.0):
        # The embankment: from the mound's outline at the portal down to the ground WING metres out.
        offsets = [hw, profile[4][0], profile[5][0]]
        near = [(o, height_on_profile(side * o)) for o in offsets]
        low = [(o, min(ground(*_xz(far, r, side * o)), y) - 0.3) for o in offsets]
        for (o0, h0), (o1, h1), (_, k0), (_, k1) in zip(near, near[1:], low, low[1:]):
            quad = [_at(p, r, side * o0, h0), _at(p, r, side * o1, h1), _at(far, r, side * o1, k1),
                    _at(far, r, side * o0, k0)]
            up = m.cross(m.sub(quad[1], quad[0]), m.sub(quad[3], quad[0]))
            up = m.normalize(up if up[1] > 0 else m.mul(up, -1))
            mesh.face("Mound", quad, up, [(c[0] / 4, c[2] / 4) for c in quad])
        # The wing wall holding it back from the road, its top falling with the bank.
        wi, wo = side * (hw - 0.5), side * hw
        t_near, t_far = crown, low[0][1] + 0.9
        bottom_far = far[1] - 0.8
        inner = [_at(p, r, wi, sill), _at(far, r, wi, bottom_far), _at(far, r, wi, t_far), _at(p, r, wi, t_near)]
        mesh.face("Portal", inner, m.mul(r, -side), [(0, 0), (WING / 3, 0), (WING / 3, 1), (0, 1)])
        mesh.face("Portal", [_at(p, r, wi, t_near), _at(far, r, wi, t_far), _at(far, r, wo, t_far), _at(p, r, wo, t_near)],
                  (0, 1, 0))
        mesh.face("Portal", [_at(far, r, wi, bottom_far), _at(far, r, wo, bottom_far), _at(far, r, wo, t_far),
                             _at(far, r, wi, t_far)], n)
        collision.polygon(inner)


def _xz(p, r, off):
    return (p[0] + r[0] * off, p[2] + r[2] * off)


SIGN_DROP = 0.9  # chain length under the lintel


def sign_mesh():
    """A clearance sign on two chains, in the frame that LimitRotation gives it: local +z points
    down (the chains hang along it) and local +y along the road, so the board's faces look along
    the road."""
    mesh = Mesh("Tunnel_HangingSign", ["Chain", "Board", "Face"], precision=3)
    for x in (-0.9, 0.9):
        mesh.box("Chain", "Chain", (x, 0.0, SIGN_DROP / 2), (0.05, 0.05, SIGN_DROP), bottom=True)
    mesh.box("Board", "Board", (0.0, 0.0, SIGN_DROP + 0.35), (2.3, 0.08, 0.7), bottom=True)
    for side in (-1.0, 1.0):
        y = side * 0.045
        corners = [(-1.05, y, SIGN_DROP + 0.08), (1.05, y, SIGN_DROP + 0.08), (1.05, y, SIGN_DROP + 0.62),
                   (-1.05, y, SIGN_DROP + 0.62)]
        mesh.face("Face", corners, (0.0, side, 0.0))
    return mesh


def marker_mesh():
    """The amber diamond over each portal, which faces the camera."""
    mesh = Mesh("Tunnel_Marker", ["Frame", "Face"], precision=3)
    s = 0.8
    mesh.face("Frame", [(0, -s - 0.12, -0.01), (s + 0.12, 0, -0.01), (0, s + 0.12, -0.01), (-s - 0.12, 0, -0.01)], (0, 0, 1))
    mesh.face("Face", [(0, -s, 0.0), (s, 0, 0.0), (0, s, 0.0), (-s, 0, 0.0)], (0, 0, 1))
    return mesh


def beacon_mesh():
    """A warning beacon: a dark housing with one lit face, turned by its object."""
    mesh = Mesh("Tunnel_Beacon", ["Housing", "Light"], precision=3)
    mesh.box("Housing", "Housing", (0.0, 0.3, 0.0), (0.5, 0.6, 0.5))
    mesh.face("Light", [(-0.2, 0.1, 0.26), (0.2, 0.1, 0.26), (0.2, 0.55, 0.26), (-0.2, 0.55, 0.26)], (0, 0, 1))
    return mesh


def entity_tree(out, graph, grids, entity, comp):
    mesh, collision = meshes(graph, grids)
    centre, size, heading = trigger_box(graph)
    st = stations(graph)
    sign = out.mesh(sign_mesh())
    marker = out.mesh(marker_mesh())
    beacon = out.mesh(beacon_mesh())
    portals = []
    for name, (p, d, r), outward in (("PortalSouth", st[0], -1.0), ("PortalNorth", st[-1], 1.0)):
        # The portal's object faces traffic coming in: its forward axis points into the tunnel.
        facing = m.mul(d, -outward)
        at = (p[0] + d[0] * outward * 0.3, p[1] + HEIGHT, p[2] + d[2] * outward * 0.3)
        crown = HEIGHT + ROOF + COVER + 0.4
        portals.append(entity(name, position=at, rotation=(0, m.heading_of(facing), 0), children=[
            entity("HangingSign", position=(0.0, 0.0, 0.0), rotation=(90, 0, 0), components=[
                comp("MeshRenderer", {"mesh": sign, "materials": [MAT.path("Metal"), MAT.path("SignBack"),
                                                                  MAT.path("ReflectiveWhite")]}),
                comp("LimitRotation")]),
            entity("Marker", position=(0.0, crown - HEIGHT + 2.2, -0.6), components=[
                comp("MeshRenderer", {"mesh": marker, "materials": [MAT.path("CarTrim"), MAT.path("TunnelBeacon")]}),
                comp("Billboard")]),
            entity("Beacon", position=(INNER - 1.0, crown - HEIGHT, -0.3), components=[
                comp("MeshRenderer", {"mesh": beacon, "materials": [MAT.path("CarTrim"), MAT.path("TunnelBeacon")]}),
                comp("Rotate")]),
        ]))
    return entity("Tunnel", components=[
        comp("MeshRenderer", {"mesh": out.mesh(mesh), "materials": [MAT.path(n) for n in (
            "TunnelWall", "TunnelCeiling", "TunnelLamp", "ForestGround", "TunnelPortal")]}),
        comp("MeshCollider", {"mesh": out.collision("Forest_Tunnel", collision)}),
    ], children=[
        entity("ReverbZone", layer="ZoneTrigger", position=centre, rotation=(0, heading, 0), components=[
            comp("BoxCollider", {"isTrigger": True, "size": [round(v, 3) for v in size]}),
            comp("TunnelReverb")]),
        *portals,
    ])


def problems(graph, volumes, starts, trees, props_by_zone):
    """What must stay out of the tunnel: zone volumes (inside the reverb box), start points, trees
    and props (off the mound and its portals)."""
    out = []
    centre, size, heading = trigger_box(graph)
    d = m.heading_dir(heading)
    r = m.right_of(d)

    def in_box(pt, grow):
        v = m.sub(pt, centre)
        return (abs(m.dot(v, r)) <= size[0] / 2 + grow and abs(m.dot(v, d)) <= size[2] / 2 + grow
                and abs(v[1]) <= size[1] / 2 + grow)

    for v in volumes:
        corners = v.footprint()
        if any(in_box((x, centre[1], z), 6.0) for x, z in corners) or in_box(v.centre, 6.0) or v.contains(centre, 6.0):
            out.append(f"zone volume {v.name} reaches into the tunnel")
        elif any(covers(graph, x, z) for x, z in corners):
            out.append(f"zone volume {v.name} reaches onto the tunnel's mound")
    for row, _, sp in starts:
        if covers(graph, sp[0], sp[2], 10.0):
            out.append(f"start point {row} lies in or by the tunnel")
    for t in trees:
        if covers(graph, t[0], t[2], 1.5):
            out.append(f"a tree stands on the tunnel's mound at ({t[0]:.1f}, {t[2]:.1f})")
    for zone, placed in props_by_zone.items():
        for p in placed:
            if covers(graph, p.pos[0], p.pos[2], 6.0):
                out.append(f"{zone}: a {p.kind} stands in or by the tunnel at ({p.pos[0]:.1f}, {p.pos[2]:.1f})")
    return out
