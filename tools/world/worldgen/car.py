"""The cars' meshes: low-poly bodies on the common wheels, the player car's interior and its
steering wheel, the wheel and the brake lamp.

Every car shares one chassis: the origin on the ground under the middle of the car, x right, y up,
z forward; wheel centres at x = +-0.75, z = +-1.25, 0.31 m up (wheel radius 0.31). A body is
described by a `Shape`: its length, its height line along the car (bonnet, belt, boot) and its
glasshouse (windscreen base, roof front and rear, rear-window base). From it come two meshes:

- the paint (one submesh, so that a paint component may give the renderer one material): the
  body's skin, the roof and the pillars;
- the trim (submeshes `TRIM_SUBMESHES`): glass, bumpers and wheel-arch cladding, lamps, grille,
  number plates and mirrors (housing in trim, glass of its own).

The skin is a loft: cross-sections at stations along z joined by flat quads, closed at both ends.
Over the cabin the loft leaves its top open (the glasshouse stands there), so that the interior
is seen from the driver's seat. Back faces are not drawn, so from inside the skin and the glass
disappear and the interior mesh supplies what a driver sees: the dashboard, the seats, the door
panels, the headliner and the inner sides of the pillars.
"""

import math

from . import mathutil as m
from .mesh import Mesh

WHEEL_RADIUS = 0.31
WHEEL_WIDTH = 0.22
WHEEL_X = 0.75
WHEEL_Z = 1.25
ARCH_RADIUS = 0.40        # wheel-arch opening around the wheel centre
SILL = 0.24               # underside height between the arches

PAINT_SUBMESHES = ["Paint"]
TRIM_SUBMESHES = ["Trim", "Glass", "HeadLamp", "TailLamp", "Plate", "Mirror"]
INTERIOR_SUBMESHES = ["Interior", "Seat", "Dash", "Gauge"]

# The brake lamps light by growing from scale 0 to 1: at scale 1 each is a lamp of its real size
# (width x height x depth, metres), centred on its object at the tail lamp.
BRAKE_LAMP_SIZE = (0.25, 0.12, 0.05)


class Shape:
    """One body shape. Heights are metres above the ground; z lists run front to rear."""

    def __init__(self, name, front, rear, top, glass, half_width=0.86, c_pillar_glass=False, lamp_y=None):
        self.name = name
        self.front = front          # z of the nose
        self.rear = rear            # z of the tail
        self.top = top              # [(z, y)] of the body's top line, front to rear
        self.glass = glass          # (A, B, C, D): (z, y) of windscreen base, roof front, roof rear, rear-window base
        self.half_width = half_width
        self.c_pillar_glass = c_pillar_glass  # rear side windows reach the rear window (estate, van)
        self.lamp_y = lamp_y or (0.66, 0.82)  # head and tail lamp heights


COMPACT = Shape("Compact", 2.0, -2.0,
                [(2.0, 0.74), (1.93, 0.82), (1.6, 0.88), (0.92, 0.96), (-1.84, 1.02), (-1.96, 1.0), (-2.0, 0.95)],
                ((0.92, 0.96), (0.05, 1.43), (-1.38, 1.44), (-1.84, 1.02)))
SEDAN = Shape("Sedan", 2.15, -2.2,
              [(2.15, 0.72), (2.07, 0.8), (1.7, 0.86), (0.85, 0.94), (-1.45, 0.99), (-2.12, 1.0), (-2.2, 0.94)],
              ((0.85, 0.94), (-0.02, 1.41), (-1.02, 1.41), (-1.5, 0.99)), lamp_y=(0.64, 0.86))
VAN = Shape("Van", 2.05, -2.1,
            [(2.05, 0.76), (1.97, 0.86), (1.7, 0.94), (1.2, 1.0), (-1.98, 1.06), (-2.06, 1.04), (-2.1, 0.98)],
            ((1.2, 1.0), (0.5, 1.72), (-1.72, 1.74), (-1.98, 1.08)), half_width=0.88, c_pillar_glass=True,
            lamp_y=(0.7, 0.9))

TRAFFIC_SHAPES = (COMPACT, SEDAN, VAN)


def _interp(points, z):
    """Piecewise-linear y(z) of a front-to-rear list of (z, y)."""
    if z >= points[0][0]:
        return points[0][1]
    for (z0, y0), (z1, y1) in zip(points, points[1:]):
        if z1 <= z <= z0:
            t = (z0 - z) / (z0 - z1) if z0 != z1 else 0.0
            return y0 + (y1 - y0) * t
    return points[-1][1]


def _newell(corners):
    n = [0.0, 0.0, 0.0]
    for i, a in enumerate(corners):
        b = corners[(i + 1) % len(corners)]
        n[0] += (a[1] - b[1]) * (a[2] + b[2])
        n[1] += (a[2] - b[2]) * (a[0] + b[0])
        n[2] += (a[0] - b[0]) * (a[1] + b[1])
    return m.normalize(tuple(n)) if m.length(tuple(n)) > 1e-12 else (0.0, 1.0, 0.0)


# A quad whose corners leave its mean plane by more than this share of its size is drawn as two
# flat triangles: shaded with one normal, its two real halves would face up to 30 degrees away
# from the normal the lighting (and the shadow lookup's slope bias) assumes, which speckles
# the paint with shadow acne; and the damage code, which gives a dented face the normal of its
# real shape, would light it differently from its undented neighbours.
PLANAR_TOLERANCE = 0.01


def _planar(corners, n):
    centre = tuple(sum(c[k] for c in corners) / len(corners) for k in range(3))
    size = max(m.length(m.sub(c, centre)) for c in corners)
    return all(abs(m.dot(m.sub(c, centre), n)) <= PLANAR_TOLERANCE * size for c in corners)


def _quad(mesh, sub, corners, outward_from, fold_from=None):
    """A flat face whose front looks away from `outward_from` (a point inside the solid); a
    quad that is not flat becomes two flat triangles, folded to a ridge seen from outside the
    solid around `fold_from` (by default `outward_from`; a lining passes the skin's inside point
    so that it folds as the skin it lines)."""
    corners = [c for i, c in enumerate(corners) if m.length(m.sub(c, corners[i - 1])) > 1e-6]
    if len(corners) < 3:
        return
    n = _newell(corners)
    if len(corners) == 4 and not _planar(corners, n):
        # Folded along the diagonal that stands further out, so that the two halves make a ridge
        # of the solid's outside: the other fold sinks a valley into it, through which the
        # faces behind show.
        a, b, c, d = corners
        inside = fold_from if fold_from is not None else outward_from
        centre = tuple(sum(p[k] for p in corners) / 4 for k in range(3))
        n_out = n if m.dot(n, m.sub(centre, inside)) >= 0 else m.mul(n, -1)
        out_ac = m.dot(m.sub(m.lerp3(a, c, 0.5), inside), n_out)
        out_bd = m.dot(m.sub(m.lerp3(b, d, 0.5), inside), n_out)
        halves = [[a, b, c], [a, c, d]] if out_ac >= out_bd else [[a, b, d], [b, c, d]]
        for half in halves:
            _quad(mesh, sub, half, outward_from, fold_from)
        return
    centre = tuple(sum(c[k] for c in corners) / len(corners) for k in range(3))
    if m.dot(n, m.sub(centre, outward_from)) < 0:
        n = m.mul(n, -1)
    mesh.face(sub, corners, n)


# The dents of a crash move vertices: a dentable skin is cut finer than its shape needs, so that a
# knock on a bumper, a door or the boot bends a patch of it rather than a whole panel's corner.
# Every cut runs through from one end of the car to the other (each edge of the cross-section is
# cut into the same number of pieces at every station) and the end caps are cut to meet it, so
# no vertex lies on another face's edge: such a T-junction shows as a row of bright or dark
# pixels where the rasteriser leaves a crack.
DENT_CELL = 0.25
CAP_RINGS = 3


def _edge_pieces(sections, dentable):
    """How many pieces each of the eight cross-section edges is cut into (the underside, never
    seen, stays whole)."""
    if not dentable:
        return [1] * 8
    out = []
    for e in range(8):
        longest = max(m.length(m.sub(sec[(e + 1) % 8], sec[e])) for sec in sections)
        out.append(1 if e == 7 else max(1, math.ceil(longest / DENT_CELL - 1e-9)))
    return out


def _split_strip(a, b, c, d, pieces):
    """The quad a-b-c-d cut along its a-b and d-c edges into `pieces`."""
    out = []
    for k in range(pieces):
        t0, t1 = k / pieces, (k + 1) / pieces
        out.append([m.lerp3(a, b, t0), m.lerp3(a, b, t1), m.lerp3(d, c, t1), m.lerp3(d, c, t0)])
    return out


def _cap_outline(section, pieces):
    """The cross-section's outline (x, y) with the loft's cuts on its edges."""
    out = []
    for e in range(8):
        p, q = section[e], section[(e + 1) % 8]
        for k in range(pieces[e]):
            t = k / pieces[e]
            out.append((p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t))
    return out


def _cut_edges(poly, y_cut):
    """The polygon with its edge along y = y_cut (the bumper line, which both parts of a cap
    share) cut into pieces of at most DENT_CELL, the same way for both parts."""
    out = []
    n = len(poly)
    for i in range(n):
        p, q = poly[i], poly[(i + 1) % n]
        out.append(p)
        if p[1] == y_cut and q[1] == y_cut:
            lo, hi = sorted((p[0], q[0]))
            k = max(1, math.ceil((hi - lo) / DENT_CELL - 1e-9))
            xs = [lo + (hi - lo) * j / k for j in range(1, k)]
            out += [(x, y_cut) for x in (xs if p[0] < q[0] else reversed(xs))]
    return out


def _ring_face(mesh, sub, poly, z, normal, rings):
    """A convex polygon (x, y) in the plane at z, as `rings` bands of quads shrinking to its
    centre: vertices inside it for the dents, and its outline exactly as given."""
    if rings <= 1:
        _facing(mesh, sub, [(x, y, z) for x, y in poly], normal)
        return
    cx = sum(p[0] for p in poly) / len(poly)
    cy = sum(p[1] for p in poly) / len(poly)

    def ring(k):
        s = 1.0 - k / rings
        return [(cx + (x - cx) * s, cy + (y - cy) * s, z) for x, y in poly]

    for k in range(rings - 1):
        outer, inner = ring(k), ring(k + 1)
        for i in range(len(poly)):
            j = (i + 1) % len(poly)
            _facing(mesh, sub, [outer[i], outer[j], inner[j], inner[i]], normal)
    inner = ring(rings - 1)
    for i in range(len(poly)):
        _facing(mesh, sub, [inner[i], inner[(i + 1) % len(poly)], (cx, cy, z)], normal)


def _facing(mesh, sub, corners, normal):
    mesh.face(sub, corners, m.normalize(normal))


def _box(mesh, sub, centre, size, pitch=0.0, faces=None):
    """A box turned `pitch` degrees about x (positive tips its +z end down). `faces` picks the
    sides to make from "+x -x +y -y +z -z" (all by default)."""
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    r = math.radians(pitch)
    c, s = math.cos(r), math.sin(r)

    def place(x, y, z):
        # Rotation about x, left-handed: +pitch turns +z towards -y.
        return (centre[0] + x, centre[1] + y * c - z * s, centre[2] + y * s + z * c)

    def turn(v):
        return (v[0], v[1] * c - v[2] * s, v[1] * s + v[2] * c)

    sides = {
        "+x": ([(hx, -hy, -hz), (hx, hy, -hz), (hx, hy, hz), (hx, -hy, hz)], (1, 0, 0)),
        "-x": ([(-hx, -hy, -hz), (-hx, hy, -hz), (-hx, hy, hz), (-hx, -hy, hz)], (-1, 0, 0)),
        "+y": ([(-hx, hy, -hz), (hx, hy, -hz), (hx, hy, hz), (-hx, hy, hz)], (0, 1, 0)),
        "-y": ([(-hx, -hy, -hz), (hx, -hy, -hz), (hx, -hy, hz), (-hx, -hy, hz)], (0, -1, 0)),
        "+z": ([(-hx, -hy, hz), (hx, -hy, hz), (hx, hy, hz), (-hx, hy, hz)], (0, 0, 1)),
        "-z": ([(-hx, -hy, -hz), (hx, -hy, -hz), (hx, hy, -hz), (-hx, hy, -hz)], (0, 0, -1)),
    }
    for key in (faces or "+x -x +y -y +z -z").split():
        corners, normal = sides[key]
        mesh.face(sub, [place(*p) for p in corners], turn(normal))


# ----- the skin -----

def _stations(shape):
    """z of the loft's cross-sections, front to rear: the rounded ends, the arches, the cabin."""
    zs = {shape.front, shape.front - 0.05, shape.front - 0.12, shape.front - 0.24,
          shape.rear, shape.rear + 0.05, shape.rear + 0.12, shape.rear + 0.24}
    for cz in (WHEEL_Z, -WHEEL_Z):
        for k in range(7):
            zs.add(round(cz + ARCH_RADIUS * math.cos(math.pi * k / 6), 4))
        zs.add(round(cz + ARCH_RADIUS + 0.04, 4))
        zs.add(round(cz - ARCH_RADIUS - 0.04, 4))
    a, b, c, d = shape.glass
    for z in (a[0], b[0], c[0], d[0]):
        zs.add(z)
    for z in (0.6, 0.3, -0.3, -0.6):
        zs.add(z)
    return sorted((z for z in zs if shape.rear <= z <= shape.front), reverse=True)


def _half_width(shape, z):
    """Plan view: full width, rounded over the last 0.3 m at each end."""
    d = min(shape.front - z, z - shape.rear)
    w = shape.half_width
    return w - 0.13 * (1 - d / 0.3) ** 2 if d < 0.3 else w


def _bottom(z):
    y = SILL
    for cz in (WHEEL_Z, -WHEEL_Z):
        dz = z - cz
        if abs(dz) <= ARCH_RADIUS + 1e-6:
            y = max(y, 0.31 + math.sqrt(max(ARCH_RADIUS ** 2 - dz * dz, 0.0)))
    return y


def _section(shape, z):
    """The cross-section at z: eight points from the left sill over the top to the right sill."""
    hw = _half_width(shape, z)
    yb = _bottom(z)
    yt = _interp(shape.top, z)
    ysh = yt - 0.05
    yw = max(0.6, yb + 0.04)
    yw = min(yw, ysh - 0.02)
    left = [(-(hw - 0.04), yb), (-hw, yw), (-(hw - 0.05), ysh), (-hw * 0.55, yt)]
    right = [(-x, y) for x, y in reversed(left)]
    return [(x, y, z) for x, y in left + right]


def _in_cabin(shape, z0, z1):
    a, _, _, d = shape.glass
    return d[0] - 1e-6 <= min(z0, z1) and max(z0, z1) <= a[0] + 1e-6


def _near_end(shape, z):
    return z > shape.front - 0.3 or z < shape.rear + 0.3


def _near_arch(z):
    return any(abs(z - cz) <= ARCH_RADIUS + 0.05 for cz in (WHEEL_Z, -WHEEL_Z))


def skin(shape, paint, trim, dentable=False):
    """The lower body into `paint` (its skin) and `trim` (bumpers and arch cladding); a
    `dentable` skin is cut into cells of about DENT_CELL."""
    zs = _stations(shape)
    sections = [_section(shape, z) for z in zs]
    pieces = _edge_pieces(sections, dentable)
    for i in range(len(zs) - 1):
        s0, s1 = sections[i], sections[i + 1]
        zc = (zs[i] + zs[i + 1]) / 2
        cabin = _in_cabin(shape, zs[i], zs[i + 1])
        inside = (0.0, 0.5 * (_bottom(zc) + _interp(shape.top, zc)), zc)
        for e in range(8):
            if cabin and e in (2, 3, 4):
                continue  # the glasshouse stands on the shoulders here
            a, b = s0[e], s0[(e + 1) % 8]
            c, d = s1[(e + 1) % 8], s1[e]
            if e == 7 or (e in (0, 6) and (_near_end(shape, zc) or _near_arch(zc))):
                target = trim  # the underside, the bumpers and the arches' black cladding
            else:
                target = paint
            for piece in _split_strip(a, b, c, d, pieces[e]):
                _quad(target, target.submesh_names[0], piece, inside)
    # End caps: the nose and the tail, bumper band below, paint above.
    for z, sec, sign in ((zs[0], sections[0], 1), (zs[-1], sections[-1], -1)):
        normal = (0.0, 0.0, float(sign))
        bumper_top = 0.6
        # Split the cap at the bumper line: below in trim, above in paint.
        below, above = _split_polygon(_cap_outline(sec, pieces), bumper_top)
        for part, mesh, sub in ((below, trim, "Trim"), (above, paint, "Paint")):
            if part and dentable:
                _ring_face(mesh, sub, _cut_edges(part, bumper_top), z, normal, CAP_RINGS)
            elif part:
                _facing(mesh, sub, [(x, y, z) for x, y in part], normal)


def _split_polygon(poly, y_cut):
    """Splits a convex polygon (x, y) at y = y_cut: (part below, part above). A corner on the
    line belongs to both parts."""
    below, above = [], []
    n = len(poly)
    for i in range(n):
        p, q = poly[i], poly[(i + 1) % n]
        if p[1] <= y_cut:
            below.append(p)
        if p[1] >= y_cut:
            above.append(p)
        if (p[1] - y_cut) * (q[1] - y_cut) < 0:
            t = (y_cut - p[1]) / (q[1] - p[1])
            x = (p[0] + (q[0] - p[0]) * t, y_cut)
            below.append(x)
            above.append(x)
    return (below if len(below) >= 3 else []), (above if len(above) >= 3 else [])


# ----- the glasshouse -----

def _glass_stations(shape):
    """(z, base half width, base y, roof half width, roof y) from windscreen base to rear-window base."""
    a, b, c, d = shape.glass
    roof_half = shape.half_width - 0.22

    def base(z):
        return _half_width(shape, z) - 0.05, _interp(shape.top, z) - 0.05

    out = []
    hw, y = base(a[0])
    out.append((a[0], hw, y, shape.half_width * 0.55, a[1]))
    for z in (b[0], b[0] - 0.45 * (b[0] - c[0]), b[0] - 0.53 * (b[0] - c[0]), c[0]):
        hw, y = base(z)
        out.append((z, hw, y, roof_half, _lerp_roof(b, c, z)))
    hw, y = base(d[0])
    out.append((d[0], hw, y, shape.half_width * 0.55, d[1]))
    return out


def _lerp_roof(b, c, z):
    t = (b[0] - z) / (b[0] - c[0]) if b[0] != c[0] else 0.0
    return b[1] + (c[1] - b[1]) * t


def glasshouse(shape, paint, trim, interior):
    """Windscreen, roof, side and rear windows with their pillars; the pillars' and the roof's
    inner sides into `interior`."""
    st = _glass_stations(shape)
    inside_y = 0.5 * (shape.glass[0][1] + shape.glass[1][1])
    pillar = 0.09  # share of the windscreen's and rear window's width taken by each pillar
    for i in range(len(st) - 1):
        z0, b0, y0, r0, t0 = st[i]
        z1, b1, y1, r1, t1 = st[i + 1]
        inside = (0.0, inside_y - 0.25, (z0 + z1) / 2)
        first, last = i == 0, i == len(st) - 2
        # The top: windscreen, roof or rear window.
        tl0, tr0, tl1, tr1 = (-r0, t0, z0), (r0, t0, z0), (-r1, t1, z1), (r1, t1, z1)
        if first or last:
            def at(p, q, t):
                return m.lerp3(p, q, t)
            cuts = [0.0, pillar, 1 - pillar, 1.0]
            for k in range(3):
                quad = [at(tl0, tr0, cuts[k]), at(tl0, tr0, cuts[k + 1]), at(tl1, tr1, cuts[k + 1]), at(tl1, tr1, cuts[k])]
                if k == 1:
                    _quad(trim, "Glass", quad, inside)
                else:
                    _quad(paint, "Paint", quad, inside)
                    _quad(interior, "Interior", _inset(quad, inside, 0.015), _away(quad, inside), inside)
        else:
            quad = [tl0, tr0, tr1, tl1]
            _quad(paint, "Paint", quad, inside)
            _quad(interior, "Interior", _inset(quad, inside, 0.015), _away(quad, inside), inside)
        # The sides: window glass, or a pillar.
        b_pillar = i == 2
        c_pillar = last and not shape.c_pillar_glass
        for sx in (-1, 1):
            quad = [(sx * b0, y0, z0), (sx * r0, t0, z0), (sx * r1, t1, z1), (sx * b1, y1, z1)]
            if b_pillar or c_pillar:
                _quad(paint, "Paint", quad, inside)
                _quad(interior, "Interior", _inset(quad, inside, 0.015), _away(quad, inside), inside)
            else:
                _quad(trim, "Glass", quad, inside)
    # Mirrors at the foot of the A-pillars: a housing on a short arm from the door, its glass
    # facing the driver.
    a = shape.glass[0]
    for sx in (-1, 1):
        hw = _half_width(shape, a[0] - 0.12)
        y = _interp(shape.top, a[0]) + 0.06
        z = a[0] - 0.14
        _box(trim, "Trim", (sx * (hw + 0.1), y, z), (0.16, 0.1, 0.08), faces="+x -x +y -y +z")
        _box(trim, "Trim", (sx * (hw + 0.01), y - 0.03, z + 0.01), (0.04, 0.04, 0.05), faces="+y -y +z -z")
        gx = sx * (hw + 0.1)
        glass = [(gx - 0.07, y - 0.04, z - 0.04), (gx + 0.07, y - 0.04, z - 0.04),
                 (gx + 0.07, y + 0.04, z - 0.04), (gx - 0.07, y + 0.04, z - 0.04)]
        _box(trim, "Trim", (gx, y, z - 0.04), (0.16, 0.1, 0.0), faces="-z")
        trim.face("Mirror", [(p[0], p[1], p[2] - 0.002) for p in glass], (0.0, 0.0, -1.0))


def _inset(quad, inside, d):
    """The quad moved `d` towards `inside` (an inner lining just within the skin)."""
    centre = tuple(sum(c[k] for c in quad) / len(quad) for k in range(3))
    n = _newell(quad)
    if m.dot(n, m.sub(centre, inside)) < 0:
        n = m.mul(n, -1)
    return [m.sub(c, m.mul(n, d)) for c in quad]


def _away(quad, inside):
    """A point beyond the quad, seen from `inside`: its lining faces back into the car."""
    centre = tuple(sum(c[k] for c in quad) / len(quad) for k in range(3))
    return m.add(centre, m.sub(centre, inside))


# ----- lamps, grille, plates -----

def lamps(shape, trim):
    """Head and tail lamps, grille and plates, just proud of the end caps. Returns the tail lamps'
    centres (where the brake lamps go)."""
    head_y, tail_y = shape.lamp_y
    f, r = shape.front + 0.006, shape.rear - 0.006
    hw_f, hw_r = _half_width(shape, shape.front), _half_width(shape, shape.rear)
    for sx in (-1, 1):
        x = sx * (hw_f - 0.22)
        _facing(trim, "HeadLamp", _rect_z(x, head_y, f, 0.3, 0.12), (0, 0, 1))
        x = sx * (hw_r - 0.17)
        _facing(trim, "TailLamp", _rect_z(x, tail_y, r, 0.3, 0.15), (0, 0, -1))
    _facing(trim, "Trim", _rect_z(0.0, head_y - 0.06, f, 2 * (hw_f - 0.42), 0.1), (0, 0, 1))
    _facing(trim, "Plate", _rect_z(0.0, 0.38, f + 0.004, 0.48, 0.1), (0, 0, 1))
    _facing(trim, "Plate", _rect_z(0.0, 0.6, r - 0.004, 0.48, 0.1), (0, 0, -1))
    return [(sx * (hw_r - 0.17), tail_y, shape.rear) for sx in (-1, 1)]


def _rect_z(x, y, z, w, h):
    return [(x - w / 2, y - h / 2, z), (x + w / 2, y - h / 2, z), (x + w / 2, y + h / 2, z), (x - w / 2, y + h / 2, z)]


def body_meshes(shape, name, dentable=False):
    """(paint, trim, interior, tail lamp centres) of a body shape; a `dentable` body (the player
    car's) has its skin cut into cells for the dents of a crash."""
    paint = Mesh(f"{name}Body", PAINT_SUBMESHES, precision=3)
    trim = Mesh(f"{name}Trim", TRIM_SUBMESHES, precision=3)
    interior = Mesh(f"{name}Interior", INTERIOR_SUBMESHES, precision=3)
    skin(shape, paint, trim, dentable)
    glasshouse(shape, paint, trim, interior)
    tails = lamps(shape, trim)
    return paint, trim, interior, tails


# ----- the player car's interior -----

DRIVER_X = -0.36
DRIVER_EYE = (DRIVER_X, 1.22, -0.3)
STEERING_WHEEL_AT = (DRIVER_X, 0.86, 0.2)
STEERING_WHEEL_PITCH = 24.0  # degrees the wheel's axis dips below the horizontal, towards the dashboard


def interior(shape, mesh):
    """Dashboard, seats, door panels and floor of the compact car, into `mesh` (whose glasshouse
    linings are there already)."""
    a = shape.glass[0]
    dash_rear = 0.5
    hw_in = shape.half_width - 0.09
    # Dashboard: one block across the car under the windscreen, its top and rear face seen.
    _box(mesh, "Dash", (0.0, 0.76, (dash_rear + a[0]) / 2), (2 * hw_in, 0.32, a[0] - dash_rear), faces="+y -z")
    # The binnacle over the gauges, in front of the driver, and its two dials.
    _box(mesh, "Dash", (DRIVER_X, 0.94, dash_rear + 0.1), (0.38, 0.04, 0.22), faces="+y -z +x -x")
    for dx in (-0.08, 0.08):
        _disc(mesh, "Gauge", (DRIVER_X + dx, 0.87, dash_rear - 0.004), 0.05, (0, 0, -1))
    # Centre console down to the floor.
    _box(mesh, "Dash", (0.0, 0.5, 0.25), (0.2, 0.3, 0.5), faces="+y -z +x -x")
    # Floor and door panels.
    _facing(mesh, "Interior", [(-hw_in, 0.3, a[0]), (hw_in, 0.3, a[0]), (hw_in, 0.3, shape.glass[3][0]),
                               (-hw_in, 0.3, shape.glass[3][0])], (0, 1, 0))
    z0, z1 = a[0] - 0.1, shape.glass[3][0] + 0.05
    for sx in (-1, 1):
        x = sx * (shape.half_width - 0.07)
        top0 = _interp(shape.top, z0) - 0.06
        top1 = _interp(shape.top, z1) - 0.06
        _facing(mesh, "Interior", [(x, 0.3, z0), (x, top0, z0), (x, top1, z1), (x, 0.3, z1)], (-sx, 0, 0))
    # Front seats and the rear bench.
    for x in (DRIVER_X, -DRIVER_X):
        _box(mesh, "Seat", (x, 0.44, -0.5), (0.5, 0.14, 0.5))
        _box(mesh, "Seat", (x, 0.8, -0.8), (0.5, 0.62, 0.12), pitch=-12.0)
        _box(mesh, "Seat", (x, 1.2, -0.88), (0.28, 0.16, 0.1), pitch=-12.0)
    _box(mesh, "Seat", (0.0, 0.44, -1.3), (1.4, 0.14, 0.45))
    _box(mesh, "Seat", (0.0, 0.76, -1.58), (1.4, 0.56, 0.12), pitch=-10.0)
    # The parcel shelf over the boot, under the rear window's base: higher or wider, its corners
    # would stand through the body's rounded rear shoulders (specks of grey on the boot).
    d = shape.glass[3]
    shelf_y = d[1] - 0.09
    shelf_x = hw_in - 0.04
    _facing(mesh, "Interior", [(-shelf_x, shelf_y, -1.66), (shelf_x, shelf_y, -1.66), (shelf_x, shelf_y, d[0]),
                               (-shelf_x, shelf_y, d[0])], (0, 1, 0))


def _disc(mesh, sub, centre, radius, normal, sides=12):
    corners = []
    for k in range(sides):
        a = 2 * math.pi * k / sides
        corners.append((centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a), centre[2]))
    mesh.face(sub, corners, normal)


def steering_wheel_mesh():
    """The steering wheel in its own plane (x, y), its axis along z: the car status turns it about
    local z. A rim of twelve segments, a hub and three spokes (the lower one shows the turn)."""
    mesh = Mesh("SteeringWheel", ["Wheel"], precision=3)
    sides, radius, thick = 12, 0.185, 0.028
    for k in range(sides):
        a0 = 2 * math.pi * k / sides
        a1 = 2 * math.pi * (k + 1) / sides
        # A square tube around the circle: outer, inner, front and back faces.
        ring = []
        for a in (a0, a1):
            c, s = math.cos(a), math.sin(a)
            ro, ri = radius + thick / 2, radius - thick / 2
            ring.append(((ro * c, ro * s, -thick / 2), (ri * c, ri * s, -thick / 2),
                         (ri * c, ri * s, thick / 2), (ro * c, ro * s, thick / 2)))
        for f in range(4):
            quad = [ring[0][f], ring[0][(f + 1) % 4], ring[1][(f + 1) % 4], ring[1][f]]
            mid = ((math.cos(a0) + math.cos(a1)) / 2 * radius, (math.sin(a0) + math.sin(a1)) / 2 * radius, 0.0)
            _quad(mesh, "Wheel", quad, mid)
    _box(mesh, "Wheel", (0.0, 0.0, 0.0), (0.1, 0.1, 0.05))
    for angle in (0.0, 180.0, 270.0):
        a = math.radians(angle)
        length = radius - 0.05
        cx, cy = math.cos(a) * (0.05 + length / 2), math.sin(a) * (0.05 + length / 2)
        if angle in (0.0, 180.0):
            _box(mesh, "Wheel", (cx, cy, 0.0), (length, 0.035, 0.02))
        else:
            _box(mesh, "Wheel", (cx, cy, 0.0), (0.045, length, 0.02))
    return mesh


# ----- wheel and lamp -----

def wheel_mesh():
    """A wheel of radius 0.31 m and width 0.22 m about the x axis: the tyre, and on both faces a
    five-spoke rim (spokes in the rim's colour, the gaps between them dark), so that it is seen
    to turn."""
    mesh = Mesh("Wheel", ["Tyre", "Rim"], precision=3)
    radius, width, sides = WHEEL_RADIUS, WHEEL_WIDTH, 15
    for k in range(sides):
        a0 = 2 * math.pi * k / sides
        a1 = 2 * math.pi * (k + 1) / sides
        p = [(x, radius * math.cos(a), radius * math.sin(a)) for a in (a0, a1) for x in (-width / 2, width / 2)]
        n0 = (0.0, math.cos(a0), math.sin(a0))
        n1 = (0.0, math.cos(a1), math.sin(a1))
        i = [mesh.vertex(p[0], n0), mesh.vertex(p[1], n0), mesh.vertex(p[2], n1), mesh.vertex(p[3], n1)]
        out = m.normalize(m.add(n0, n1))
        mesh.tri("Tyre", i[0], i[1], i[2], out)
        mesh.tri("Tyre", i[1], i[3], i[2], out)
    for side in (-1, 1):
        x = side * width / 2
        normal = (float(side), 0.0, 0.0)

        def ring(r, k):
            a = 2 * math.pi * k / sides
            return (x, r * math.cos(a), r * math.sin(a))

        hub = [ring(0.07, k) for k in range(sides)]
        mesh.face("Rim", hub, normal)
        for k in range(sides):
            k2 = (k + 1) % sides
            # Every third sector is a spoke; the rim's outer band is whole.
            mesh.face("Rim" if k % 3 == 0 else "Tyre", [ring(0.07, k), ring(0.19, k), ring(0.19, k2), ring(0.07, k2)],
                      normal)
            mesh.face("Rim", [ring(0.19, k), ring(0.22, k), ring(0.22, k2), ring(0.19, k2)], normal)
            mesh.face("Tyre", [ring(0.22, k), ring(radius, k), ring(radius, k2), ring(0.22, k2)], normal)
    return mesh


def brake_lamp_mesh():
    mesh = Mesh("BrakeLamp", ["Lamp"], precision=3)
    mesh.box("Lamp", "Lamp", (0.0, 0.0, 0.0), BRAKE_LAMP_SIZE, bottom=True)
    return mesh
