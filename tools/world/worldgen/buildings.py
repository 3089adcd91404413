"""A city building: a ground floor of shop windows, upper floors of window rows (both textures,
textures.py), and a roof — flat behind a parapet with a few rooftop units, or, on low houses, a
pitched tile roof over two gables.

The facade textures are a floor high and two window bays wide; a wall is cut into whole bays
(about 3 m) so that every wall starts and ends between windows. Walls, parapets and gables take
the wall colour from one pixel of the facade texture that is plain wall."""

from . import mathutil as m
from . import textures as TEX

FLOOR = 3.0  # upper floors
GROUND = 3.5  # the ground floor
BAY = 3.0
PARAPET = 0.9
PARAPET_T = 0.3
SUBMESHES = ([f"Facade{i}" for i in range(len(TEX.FACADE_STYLES))] + [f"Ground{i}" for i in range(len(TEX.FACADE_STYLES))]
             + ["Roof", "RoofTiles", "RoofUnit"])
MATERIALS = SUBMESHES  # submesh i is drawn with the material of the same name
WALL_UV = (8.0 / (2 * TEX.BAY), 1.0 - 4.5 / TEX.FLOOR_PX)  # a pixel of plain wall above the windows


def _walls(mesh, sub, x0, z0, x1, z1, y0, y1, v0, v1, uv=None):
    """The four walls of the footprint (x0, z0)–(x1, z1) between heights y0 and y1, each turned out,
    u running left to right as seen from outside in whole bays (two a texture)."""
    for a, b, n in (((x0, z0), (x1, z0), (0.0, 0.0, -1.0)), ((x1, z0), (x1, z1), (1.0, 0.0, 0.0)),
                    ((x1, z1), (x0, z1), (0.0, 0.0, 1.0)), ((x0, z1), (x0, z0), (-1.0, 0.0, 0.0))):
        length = abs(b[0] - a[0]) + abs(b[1] - a[1])
        u1 = max(1, round(length / BAY)) / 2.0
        corners = [(a[0], y0, a[1]), (b[0], y0, b[1]), (b[0], y1, b[1]), (a[0], y1, a[1])]
        uvs = [uv] * 4 if uv else [(0.0, v0), (u1, v0), (u1, v1), (0.0, v1)]
        mesh.face(sub, corners, n, uvs)


def _box(mesh, sub, x0, z0, x1, z1, y0, y1, uv=None):
    """An axis-aligned box without a bottom (rooftop units, parapets' copings)."""
    _walls(mesh, sub, x0, z0, x1, z1, y0, y1, 0.0, 1.0, uv or (0.5, 0.5))
    mesh.face(sub, [(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)], (0.0, 1.0, 0.0),
              [(x0 / 4, z0 / 4), (x1 / 4, z0 / 4), (x1 / 4, z1 / 4), (x0 / 4, z1 / 4)])


def add_building(mesh, centre, size, facade, rng, pitched):
    """Adds one building (axis-aligned, `size` = (width x, height y, depth z) around `centre`).
    Returns the height of its highest point."""
    w, h, d = size
    x0, x1 = centre[0] - w / 2, centre[0] + w / 2
    z0, z1 = centre[2] - d / 2, centre[2] + d / 2
    y0, y1 = centre[1] - h / 2, centre[1] + h / 2
    ground = min(GROUND, h)
    _walls(mesh, f"Ground{facade}", x0, z0, x1, z1, y0, y0 + ground, 0.0, 1.0)
    if h > ground:
        _walls(mesh, f"Facade{facade}", x0, z0, x1, z1, y0 + ground, y1, 0.0, (h - ground) / FLOOR)
    if pitched:
        return _pitched_roof(mesh, facade, x0, z0, x1, z1, y1)
    _flat_roof(mesh, facade, x0, z0, x1, z1, y1, rng)
    return y1 + PARAPET


def _flat_roof(mesh, facade, x0, z0, x1, z1, y, rng):
    t = PARAPET_T
    mesh.face("Roof", [(x0 + t, y, z0 + t), (x1 - t, y, z0 + t), (x1 - t, y, z1 - t), (x0 + t, y, z1 - t)],
              (0.0, 1.0, 0.0), [(x0 / 4, z0 / 4), (x1 / 4, z0 / 4), (x1 / 4, z1 / 4), (x0 / 4, z1 / 4)])
    top = y + PARAPET
    wall = f"Facade{facade}"
    # The parapet: its outer face continues the wall, its inner face looks onto the roof.
    _walls(mesh, wall, x0, z0, x1, z1, y, top, 0.0, 0.0, WALL_UV)
    for a, b, n in (((x0 + t, z0 + t), (x0 + t, z1 - t), (1.0, 0.0, 0.0)), ((x1 - t, z0 + t), (x1 - t, z1 - t), (-1.0, 0.0, 0.0)),
                    ((x0 + t, z0 + t), (x1 - t, z0 + t), (0.0, 0.0, 1.0)), ((x0 + t, z1 - t), (x1 - t, z1 - t), (0.0, 0.0, -1.0))):
        mesh.face(wall, [(a[0], y, a[1]), (b[0], y, b[1]), (b[0], top, b[1]), (a[0], top, a[1])], n, [WALL_UV] * 4)
    for q in (((x0, z0), (x1, z0 + t)), ((x0, z1 - t), (x1, z1)), ((x0, z0 + t), (x0 + t, z1 - t)), ((x1 - t, z0 + t), (x1, z1 - t))):
        (ax, az), (bx, bz) = q
        mesh.face("RoofUnit", [(ax, top, az), (bx, top, az), (bx, top, bz), (ax, top, bz)], (0.0, 1.0, 0.0))
    # Rooftop units: a stair housing and air-conditioning boxes, kept off the parapet.
    w, d = x1 - x0, z1 - z0
    if w < 6 or d < 6:
        return
    for k in range(rng.choice([1, 2, 2, 3])):
        sx = rng.uniform(1.2, 3.0) if k else 3.0
        sz = rng.uniform(1.2, 3.0) if k else 2.4
        sy = rng.uniform(0.8, 1.6) if k else 2.6
        cx = rng.uniform(x0 + 1.5 + sx / 2, x1 - 1.5 - sx / 2)
        cz = rng.uniform(z0 + 1.5 + sz / 2, z1 - 1.5 - sz / 2)
        _box(mesh, "RoofUnit", cx - sx / 2, cz - sz / 2, cx + sx / 2, cz + sz / 2, y, y + sy)


def _pitched_roof(mesh, facade, x0, z0, x1, z1, y):
    """A gable roof along the longer side, its eaves 0.4 m out, a 35° pitch."""
    eave = 0.4
    along_x = (x1 - x0) >= (z1 - z0)
    half = ((z1 - z0) if along_x else (x1 - x0)) / 2
    rise = half * 0.7
    ridge = y + rise
    wall = f"Facade{facade}"
    ex0, ez0, ex1, ez1 = x0 - eave, z0 - eave, x1 + eave, z1 + eave
    drop = eave * 0.7
    if along_x:
        zm = (z0 + z1) / 2
        for zs, ze in ((ez0, zm), (ez1, zm)):
            corners = [(ex0, y - drop, zs), (ex1, y - drop, zs), (ex1, ridge, ze), (ex0, ridge, ze)]
            mesh.face("RoofTiles", corners, m.normalize((0.0, 1.0, (zs - ze) / abs(ze - zs) * 0.7)),
                      [(ex0 / 2, 0.0), (ex1 / 2, 0.0), (ex1 / 2, (half + eave) * 1.22 / 2), (ex0 / 2, (half + eave) * 1.22 / 2)])
        for x, nx in ((x0, -1.0), (x1, 1.0)):
            mesh.face(wall, [(x, y, z0), (x, y, z1), (x, ridge, zm)], (nx, 0.0, 0.0), [WALL_UV] * 3)
    else:
        xm = (x0 + x1) / 2
        for xs, xe in ((ex0, xm), (ex1, xm)):
            corners = [(xs, y - drop, ez0), (xs, y - drop, ez1), (xe, ridge, ez1), (xe, ridge, ez0)]
            mesh.face("RoofTiles", corners, m.normalize(((xs - xe) / abs(xe - xs) * 0.7, 1.0, 0.0)),
                      [(ez0 / 2, 0.0), (ez1 / 2, 0.0), (ez1 / 2, (half + eave) * 1.22 / 2), (ez0 / 2, (half + eave) * 1.22 / 2)])
        for z, nz in ((z0, -1.0), (z1, 1.0)):
            mesh.face(wall, [(x0, y, z), (x1, y, z), (xm, ridge, z)], (0.0, 0.0, nz), [WALL_UV] * 3)
    return ridge
