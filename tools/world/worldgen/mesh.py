"""Meshes and static collision data as the engine's files want them.

A `Mesh` collects vertices (position, normal, uv, optional colour) and triangles in named submeshes; submesh i is
drawn with material i, so the submesh order is fixed when the mesh is made. Triangles are wound
so that cross(b - a, c - a) points to their front, which the helpers below guarantee by taking
the side a face looks to. `Collision` collects the triangles of a static MeshCollider with shared
vertices. Both write compact JSON with positions rounded to `precision` decimals."""

import math

from . import mathutil as m


def _r(v, digits):
    value = round(v, digits)
    if value == 0:
        return 0
    if value == int(value):
        return int(value)
    return value


class Mesh:
    def __init__(self, name, submeshes, precision=2):
        self.name = name
        self.submesh_names = list(submeshes)
        self.positions = []
        self.normals = []
        self.uvs = []
        self.colors = []  # None (white) or (r, g, b) per vertex; written only if any is set
        self.tris = [[] for _ in self.submesh_names]
        self.precision = precision

    def sub(self, name):
        return self.submesh_names.index(name)

    def vertex(self, p, n=None, uv=(0.0, 0.0), color=None):
        self.positions.append(p)
        self.normals.append(n)
        self.uvs.append(uv)
        self.colors.append(color)
        return len(self.positions) - 1

    def tri(self, sub, a, b, c, facing=None):
        """Adds the triangle of vertex indices a, b, c, turned to look along `facing` if given."""
        if facing is not None:
            pa, pb, pc = self.positions[a], self.positions[b], self.positions[c]
            if m.dot(m.cross(m.sub(pb, pa), m.sub(pc, pa)), facing) < 0:
                b, c = c, b
        self.tris[self.sub(sub) if isinstance(sub, str) else sub].append((a, b, c))

    def face(self, sub, corners, normal, uvs=None, color=None):
        """A flat planar polygon (convex, corners in order either way) with its own vertices."""
        uvs = uvs or [(0.0, 0.0)] * len(corners)
        idx = [self.vertex(p, normal, uv, color) for p, uv in zip(corners, uvs)]
        for i in range(1, len(idx) - 1):
            self.tri(sub, idx[0], idx[i], idx[i + 1], normal)

    def box(self, sub_sides, sub_top, center, size, heading=0.0, bottom=False, uv_scale=None):
        """A box of `size` (x, y, z) whose centre is `center`, turned `heading` degrees about y.
        Faces get their own vertices and flat normals; the bottom face only when asked."""
        for face_corners, normal, is_top in box_faces(center, size, heading, bottom):
            uvs = None
            if uv_scale:
                uvs = _face_uvs(face_corners, normal, uv_scale)
            self.face(sub_top if is_top else sub_sides, face_corners, normal, uvs)

    def append(self, other):
        """Merges a mesh with the same submesh names."""
        base = len(self.positions)
        self.positions += other.positions
        self.normals += other.normals
        self.uvs += other.uvs
        self.colors += other.colors
        for i, name in enumerate(other.submesh_names):
            j = self.sub(name)
            self.tris[j] += [(a + base, b + base, c + base) for a, b, c in other.tris[i]]

    def triangle_count(self):
        return sum(len(t) for t in self.tris)

    def _finish_normals(self):
        missing = [i for i, n in enumerate(self.normals) if n is None]
        if not missing:
            return
        acc = {i: (0.0, 0.0, 0.0) for i in missing}
        for tris in self.tris:
            for a, b, c in tris:
                pa, pb, pc = self.positions[a], self.positions[b], self.positions[c]
                n = m.cross(m.sub(pb, pa), m.sub(pc, pa))
                for v in (a, b, c):
                    if v in acc:
                        acc[v] = m.add(acc[v], n)
        for i, n in acc.items():
            self.normals[i] = m.normalize(n) if m.length(n) > 0 else (0.0, 1.0, 0.0)

    def bounds(self):
        xs = [p[0] for p in self.positions]
        ys = [p[1] for p in self.positions]
        zs = [p[2] for p in self.positions]
        return (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))

    def to_json(self):
        self._finish_normals()
        d = self.precision
        positions, normals, uvs = [], [], []
        for p in self.positions:
            positions += [_r(p[0], d), _r(p[1], d), _r(p[2], d)]
        for n in self.normals:
            normals += [_r(n[0], 3), _r(n[1], 3), _r(n[2], 3)]
        for uv in self.uvs:
            uvs += [_r(uv[0], 3), _r(uv[1], 3)]
        submeshes = [[i for t in tris for i in t] for tris in self.tris]
        out = {"format": "drivesim-mesh-1", "name": self.name, "positions": positions, "normals": normals,
               "uvs": uvs}
        if any(c is not None for c in self.colors):
            colors = []
            for c in self.colors:
                c = c or (1.0, 1.0, 1.0)
                colors += [_r(c[0], 3), _r(c[1], 3), _r(c[2], 3), 1]
            out["colors"] = colors
        out["submeshes"] = submeshes
        return out


def _face_uvs(corners, normal, scale):
    # World-aligned planar mapping: walls use (horizontal, y), tops use (x, z).
    out = []
    for p in corners:
        if abs(normal[1]) > 0.7:
            out.append((p[0] / scale, p[2] / scale))
        else:
            h = p[0] * normal[2] - p[2] * normal[0]
            out.append((h / scale, p[1] / scale))
    return out


def box_corners(center, size, heading):
    hx, hy, hz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
    r = math.radians(heading)
    c, s = math.cos(r), math.sin(r)

    def place(x, y, z):
        # A heading turns +z towards +x: local (x, z) -> world (x c + z s, -x s + z c).
        return (center[0] + x * c + z * s, center[1] + y, center[2] - x * s + z * c)

    return [place(sx * hx, sy * hy, sz * hz) for sy in (-1, 1) for sz in (-1, 1) for sx in (-1, 1)]


def box_faces(center, size, heading, bottom=False):
    """The faces of a turned box as (corners, outward normal, is_top)."""
    k = box_corners(center, size, heading)
    # Corner order: index = sy * 4 + sz * 2 + sx with 0 = minus side, 1 = plus side.
    r = math.radians(heading)
    c, s = math.cos(r), math.sin(r)
    ex = (c, 0.0, -s)
    ez = (s, 0.0, c)
    faces = [
        ([k[4], k[5], k[7], k[6]], (0.0, 1.0, 0.0), True),
        ([k[0], k[2], k[6], k[4]], m.mul(ex, -1), False),
        ([k[1], k[5], k[7], k[3]], ex, False),
        ([k[0], k[4], k[5], k[1]], m.mul(ez, -1), False),
        ([k[2], k[3], k[7], k[6]], ez, False),
    ]
    if bottom:
        faces.append(([k[0], k[1], k[3], k[2]], (0.0, -1.0, 0.0), False))
    return faces


class Collision:
    """Triangles of a static collider, with vertices shared by position."""

    def __init__(self, precision=2):
        self.vertices = []
        self.index_of = {}
        self.indices = []
        self.precision = precision

    def vertex(self, p):
        key = (round(p[0], self.precision), round(p[1], self.precision), round(p[2], self.precision))
        i = self.index_of.get(key)
        if i is None:
            i = len(self.vertices)
            self.index_of[key] = i
            self.vertices.append(key)
        return i

    def tri(self, a, b, c):
        ia, ib, ic = self.vertex(a), self.vertex(b), self.vertex(c)
        if ia != ib and ib != ic and ia != ic:
            self.indices += [ia, ib, ic]

    def polygon(self, corners):
        for i in range(1, len(corners) - 1):
            self.tri(corners[0], corners[i], corners[i + 1])

    def box(self, center, size, heading=0.0, bottom=False):
        for corners, _, _ in box_faces(center, size, heading, bottom):
            self.polygon(corners)

    def from_mesh(self, mesh, submeshes=None):
        for i, tris in enumerate(mesh.tris):
            if submeshes is not None and mesh.submesh_names[i] not in submeshes:
                continue
            for a, b, c in tris:
                self.tri(mesh.positions[a], mesh.positions[b], mesh.positions[c])

    def empty(self):
        return not self.indices

    def to_json(self, name):
        """A mesh file of the triangles alone (no normals or uvs), which a MeshCollider names."""
        d = self.precision
        positions = []
        for v in self.vertices:
            positions += [_r(v[0], d), _r(v[1], d), _r(v[2], d)]
        return {"format": "drivesim-mesh-1", "name": name, "positions": positions, "normals": [], "uvs": [],
                "submeshes": [list(self.indices)]}
