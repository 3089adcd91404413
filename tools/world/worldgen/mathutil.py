"""Small vector helpers. Points are tuples (x, y, z) in world metres; the engine's frame is
left-handed: x right (east), y up, z forward (north). A heading is degrees about +y, 0 = +z,
90 = +x."""

import math


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    return (0.0, 0.0, 0.0) if n == 0 else (a[0] / n, a[1] / n, a[2] / n)


def lerp(a, b, t):
    return a + (b - a) * t


def lerp3(a, b, t):
    return (lerp(a[0], b[0], t), lerp(a[1], b[1], t), lerp(a[2], b[2], t))


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def smoothstep(t):
    t = clamp(t, 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def heading_dir(degrees):
    """Unit horizontal direction of a heading."""
    r = math.radians(degrees)
    return (math.sin(r), 0.0, math.cos(r))


def right_of(direction):
    """The horizontal unit vector to the right of a horizontal direction."""
    d = normalize((direction[0], 0.0, direction[2]))
    return (d[2], 0.0, -d[0])


def heading_of(direction):
    return math.degrees(math.atan2(direction[0], direction[2]))


def dist2d(a, b):
    return math.hypot(a[0] - b[0], a[2] - b[2])


def rect_distance(x, z, rect):
    """Distance from (x, z) to an axis-aligned rectangle (x0, z0, x1, z1); 0 inside."""
    x0, z0, x1, z1 = rect
    dx = max(x0 - x, 0.0, x - x1)
    dz = max(z0 - z, 0.0, z - z1)
    return math.hypot(dx, dz)


def in_rect(x, z, rect, margin=0.0):
    x0, z0, x1, z1 = rect
    return x0 - margin <= x <= x1 + margin and z0 - margin <= z <= z1 + margin


def segment_distance(px, pz, a, b):
    """Distance from (px, pz) to the segment a-b, both given as (x, z)."""
    ax, az = a
    bx, bz = b
    vx, vz = bx - ax, bz - az
    l2 = vx * vx + vz * vz
    t = 0.0 if l2 == 0 else clamp(((px - ax) * vx + (pz - az) * vz) / l2, 0.0, 1.0)
    return math.hypot(px - (ax + vx * t), pz - (az + vz * t))


def hash01(ix, iz, seed):
    """A repeatable pseudo-random value in [0, 1) for an integer lattice point."""
    h = (ix * 374761393 + iz * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFFFF) / float(0x1000000)


def value_noise(x, z, cell, seed):
    """Smooth lattice noise in [-1, 1] with features about `cell` metres apart."""
    fx, fz = x / cell, z / cell
    ix, iz = math.floor(fx), math.floor(fz)
    tx, tz = smoothstep(fx - ix), smoothstep(fz - iz)
    v00 = hash01(ix, iz, seed)
    v10 = hash01(ix + 1, iz, seed)
    v01 = hash01(ix, iz + 1, seed)
    v11 = hash01(ix + 1, iz + 1, seed)
    return 2.0 * lerp(lerp(v00, v10, tx), lerp(v01, v11, tx), tz) - 1.0


def convex_hull(points):
    """Convex hull of (x, z) points, counter-clockwise in the x-z plane (Andrew's monotone chain)."""
    pts = sorted(set(points))
    if len(pts) <= 2:
        return pts

    def turn(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and turn(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and turn(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def polygons_overlap(a, b):
    """True when two convex polygons of (x, z) corners share any area or touch (separating axes)."""
    for poly in (a, b):
        for (ax, az), (bx, bz) in zip(poly, poly[1:] + poly[:1]):
            nx, nz = bz - az, ax - bx
            pa = [x * nx + z * nz for x, z in a]
            pb = [x * nx + z * nz for x, z in b]
            if max(pa) < min(pb) or max(pb) < min(pa):
                return False
    return True
