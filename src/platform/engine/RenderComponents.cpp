/*
 * Turns the mesh, material and layer mask values of scene files into engine data, and registers
 * the render component types. In each codec validate checks the form of a value, and for paths
 * also the content when the context offers it, while decode produces the value. A file path is
 * decoded through the engine's RenderWorld and a layer name through its project settings, so both
 * need an engine; primitives, inline materials and numeric masks do not. A failed decode returns
 * an error and leaves the output as it was.
 */
#include "RenderComponents.h"

#include "ContentCache.h"
#include "Engine.h"
#include "Primitives.h"
#include "RenderWorld.h"

namespace engine {

namespace {

// Tells a misspelt primitive from a file path: "Cub" has neither character and gets the error that
// lists the primitives, while "meshes/Road.mesh.json" goes on to be read.
bool looksLikePath(std::string_view s) { return s.find('/') != std::string_view::npos || s.find('.') != std::string_view::npos; }

// Checks the form only; whether a layer exists is for decode to find out from the project
// settings. A negative number, a fraction or one above 4294967295 fails the first test and ends at
// the last error.
Result<void> checkLayerNames(const Json& j) {
    if (j.is_number_unsigned() && j.get<std::uint64_t>() <= 0xFFFFFFFFu) return {};
    if (j.is_string()) return {};
    if (j.is_array()) {
        for (const auto& item : j) {
            if (!item.is_string()) return makeError("expected a list of layer names");
        }
        return {};
    }
    return makeError("expected \"Everything\", \"Nothing\", a layer name, a list of layer names or a bit mask");
}

}  // namespace

Result<void> FieldCodec<MeshPtr>::validate(const Json& j, ValidateContext& ctx) {
    if (j.is_null()) return {};
    if (!j.is_string()) return makeError("expected a primitive name such as \"Cube\", a mesh file path, or null");
    const std::string name = j.get<std::string>();
    if (primitiveFromName(name)) return {};
    if (!looksLikePath(name)) return makeError("no primitive is named \"" + name + "\" (Cube, Plane, Quad, Sphere, Cylinder)");
    // With content at hand the mesh is fetched, so a file that cannot be read is reported here;
    // without it the check stops at the form of the path.
    if (ctx.content) {
        if (auto mesh = ctx.content->mesh(name); !mesh) return makeError(mesh.error());
    }
    return {};
}

Result<void> FieldCodec<MeshPtr>::decode(const Json& j, MeshPtr& out, DecodeContext& ctx) {
    ValidateContext none;
    // Repeats the form checks, so past the null case the value is known to be a string.
    if (auto r = validate(j, none); !r) return r;
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    const std::string name = j.get<std::string>();
    if (auto type = primitiveFromName(name)) {
        // Fields that name the same primitive share one mesh object, and no engine is needed.
        out = sharedPrimitive(*type);
        return {};
    }
    Engine* engine = ctx.engine;
    RenderWorld* world = engine ? RenderWorld::of(*engine) : nullptr;
    if (!world) return makeError("the mesh file \"" + name + "\" cannot be read without a running engine");
    auto mesh = world->mesh(name);
    if (!mesh) return makeError(mesh.error());
    out = *mesh;
    return {};
}

Result<void> FieldCodec<MaterialPtr>::validate(const Json& j, ValidateContext& ctx) {
    if (j.is_null()) return {};
    if (j.is_string()) {
        if (ctx.content) {
            if (auto m = ctx.content->material(j.get<std::string>()); !m) return makeError(m.error());
        }
        return {};
    }
    if (j.is_object()) {
        // Parsed only for its errors; the material is dropped here and decode parses the object
        // again.
        auto m = materialFromJson(j, "");
        if (!m) return makeError(m.error());
        return {};
    }
    return makeError("expected a material file path, an inline material {\"color\": …}, or null");
}

Result<void> FieldCodec<MaterialPtr>::decode(const Json& j, MaterialPtr& out, DecodeContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    if (j.is_object()) {
        auto m = materialFromJson(j, "");
        if (!m) return makeError(m.error());
        out = *m;
        return {};
    }
    if (!j.is_string()) return makeError("expected a material file path, an inline material {\"color\": …}, or null");
    Engine* engine = ctx.engine;
    RenderWorld* world = engine ? RenderWorld::of(*engine) : nullptr;
    const std::string path = j.get<std::string>();
    if (!world) return makeError("the material file \"" + path + "\" cannot be read without a running engine");
    auto m = world->material(path);
    if (!m) return makeError(m.error());
    out = *m;
    return {};
}

Result<void> FieldCodec<LayerMask>::validate(const Json& j, ValidateContext&) { return checkLayerNames(j); }

Result<void> FieldCodec<LayerMask>::decode(const Json& j, LayerMask& out, DecodeContext& ctx) {
    if (auto r = checkLayerNames(j); !r) return r;
    if (j.is_number_unsigned()) {
        // checkLayerNames has already bounded the number, so the cast loses no bits.
        out.bits = static_cast<std::uint32_t>(j.get<std::uint64_t>());
        return {};
    }
    // "Everything" and "Nothing" count as keywords only when they stand alone, and they are tried
    // before any lookup. Inside a list they are looked up like other layer names.
    if (j.is_string() && j.get<std::string>() == "Everything") {
        out.bits = 0xFFFFFFFFu;
        return {};
    }
    if (j.is_string() && j.get<std::string>() == "Nothing") {
        out.bits = 0;
        return {};
    }
    Engine* engine = ctx.engine;
    if (!engine) return makeError("layer names cannot be read without a running engine");
    // A lone name becomes a list of one, so a single loop serves both forms. An empty list gives
    // the mask 0.
    const Json names = j.is_string() ? Json::array({j}) : j;
    std::uint32_t bits = 0;
    for (const auto& n : names) {
        const auto index = engine->project().layerIndex(n.get<std::string>());
        if (!index) return makeError("unknown layer \"" + n.get<std::string>() + "\" (layers are named in project.json)");
        bits |= 1u << *index;
    }
    // Written only once every name has resolved, so an unknown layer leaves the old mask in place.
    // Layers 0 and 8 give 1 | 256 = 257.
    out.bits = bits;
    return {};
}

void registerRenderComponents(ComponentRegistry& registry) {
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<Camera>("Camera");
    registry.add<Light>("Light");
    registry.add<RenderEnvironment>("RenderEnvironment");
}

}  // namespace engine
