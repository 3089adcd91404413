#pragma once
// Generated primitive meshes, in metres, centred on the origin unless said otherwise:
//   Cube      1 × 1 × 1
//   Plane     10 × 10 in the x-z plane facing +y, 10 × 10 cells, uvs 0…1 over the whole
//   Quad      1 × 1 in the x-y plane facing −z (towards a camera looking along +z)
//   Sphere    radius 0.5, 24 segments around, 16 rings
//   Cylinder  radius 0.5, height 2 along y, with caps
// Scene files name them by these names (see docs/rendering.md).

#include <optional>
#include <string_view>

#include "Mesh.h"

namespace engine {

enum class PrimitiveType : std::uint8_t { Cube, Plane, Quad, Sphere, Cylinder };

std::string_view toString(PrimitiveType type);
std::optional<PrimitiveType> primitiveFromName(std::string_view name);

/// A new mesh of the primitive; the caller owns it and may edit it.
MeshPtr createPrimitive(PrimitiveType type);
/// The process-wide shared mesh of the primitive, made on first use. Read-only by contract: a
/// renderer that edits its mesh gets its own copy first (MeshRenderer::mesh()).
const MeshPtr& sharedPrimitive(PrimitiveType type);

/// A UV sphere of `radius` with `segments` around (≥ 3) and `rings` from pole to pole (≥ 2).
MeshPtr createSphere(float radius, int segments, int rings);
/// A capped cylinder of `radius` and `height` along y with `segments` around (≥ 3).
MeshPtr createCylinder(float radius, float height, int segments);

}  // namespace engine
