#pragma once
// Scene-file support of the rendering data: the component types MeshRenderer, Camera, Light and
// RenderEnvironment, and the field values that name meshes, materials and layer masks
// (docs/rendering.md has the formats).
//
//   {"type": "MeshRenderer", "fields": {"mesh": "Cube", "materials": ["materials/Paint.json", {"color": "#FF0000"}]}}
//   {"type": "Camera", "fields": {"fieldOfView": 55, "cullingMask": ["Default", "Road"]}}
//
// Mesh and material values:
//   mesh      a primitive name ("Cube") or a mesh file path ("meshes/Road.mesh.json"); null: none
//   material  a material file path ("materials/Asphalt.json"), an inline material object
//             ({"color": "#808080", "smoothness": 0.1}), or null
// Layer masks: "Everything", "Nothing", a layer name, a list of layer names, or the bit mask as a
// whole number.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "Camera.h"
#include "ComponentRegistry.h"
#include "FieldCodec.h"
#include "Light.h"
#include "Material.h"
#include "Mesh.h"
#include "MeshRenderer.h"

namespace engine {

/// Registers MeshRenderer, Camera, Light and RenderEnvironment for scene files.
void registerRenderComponents(ComponentRegistry& registry);

/// A set of layers; bit i stands for layer i.
struct LayerMask {
    std::uint32_t bits = 0xFFFFFFFFu;
    bool operator==(const LayerMask&) const = default;
};

/// Meshes by primitive name or file path. Files are read when the scene is instantiated, through
/// the current engine's render world.
template <>
struct FieldCodec<MeshPtr> {
    static Result<void> decode(const Json& j, MeshPtr& out, DecodeContext&);
    static Result<void> validate(const Json& j, ValidateContext&);
};

/// Materials by file path or inline. Inline materials are checked whole while the file is parsed.
template <>
struct FieldCodec<MaterialPtr> {
    static Result<void> decode(const Json& j, MaterialPtr& out, DecodeContext&);
    static Result<void> validate(const Json& j, ValidateContext&);
};

/// Layer names resolve through the current engine's project settings.
template <>
struct FieldCodec<LayerMask> {
    static Result<void> decode(const Json& j, LayerMask& out, DecodeContext&);
    static Result<void> validate(const Json& j, ValidateContext&);
};

}  // namespace engine
