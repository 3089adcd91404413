#pragma once
// The CPU half of drawing a frame: which cameras draw, what each sees after culling, in which
// order, and under which lights. No GL here, so it runs (and is benchmarked) headless; the GL
// half (GlRenderer) only walks the finished list.
//
// What is drawn: static renderers from the chunks of StaticBatches (culled chunk by chunk), the
// others one by one. Culling: the camera's culling mask, its view volume (which ends at the far
// clip plane) and, with fog on, the fog's end: past it every opaque surface is the fog's colour
// anyway, so only what glows (emission shows through fog) and transparent items are drawn there.
//
// Order within a camera: opaque items in distance bands (nearer than 16 m, then 16–32, 32–64, …
// doubling up to 1024 m and beyond, by the distance to the nearest point of their bounds), so
// that near surfaces hide far ones before those are shaded; within a band by material, then mesh
// and submesh (so runs of equal material and mesh become one instanced draw), near to far within
// a run; then transparent items far to near.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Camera.h"
#include "platform/engine/Light.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/render/StaticBatches.h"

namespace engine {
class RenderWorld;
}

namespace render {

struct DrawItem {
    const engine::Mesh* mesh = nullptr;
    const engine::Material* material = nullptr;
    std::uint32_t submesh = 0;
    glm::mat4 model{1.0f};
    bool worldSpace = false;  ///< a static chunk: the geometry is in world space and `model` is the identity
};

struct PointLightData {
    glm::vec3 position{0.0f};
    float range = 0.0f;       ///< metres
    glm::vec3 color{0.0f};    ///< colour × intensity
};

inline constexpr int kMaxPointLights = 8;

struct CameraDraw {
    glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::ivec4 viewport{0};   ///< x, y, width, height in pixels, origin bottom-left
    engine::CameraClear clear = engine::CameraClear::Sky;
    engine::Color background;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    std::vector<DrawItem> items;        ///< unsorted; `order` says the drawing order
    std::vector<std::uint32_t> order;   ///< indices into items: opaque ones first, then transparent
    std::uint32_t opaqueCount = 0;      ///< the first opaqueCount entries of `order` are opaque
    std::array<PointLightData, kMaxPointLights> pointLights{};
    int pointLightCount = 0;            ///< the nearest lights whose reach the camera sees
};

struct DrawListStats {
    std::uint32_t cameras = 0;
    std::uint32_t renderers = 0;  ///< enabled renderers with a mesh, per camera, summed
    std::uint32_t culled = 0;     ///< of those, outside the view volume or the culling mask
    std::uint32_t items = 0;      ///< submesh draws after culling
    std::uint32_t chunks = 0;     ///< static chunks, per camera, summed
    std::uint32_t chunksCulled = 0;
    StaticBatchStats batches;     ///< the static batches of this frame
};

struct FrameDrawList {
    std::vector<CameraDraw> cameras;  ///< in drawing order (camera depth)
    bool hasSun = false;
    glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};  ///< the way the light travels, unit length
    glm::vec3 sunColor{0.0f};                   ///< colour × intensity
    engine::EnvironmentSettings environment;
    DrawListStats stats;
};

/// The material drawn where a renderer has none: plain light grey.
const engine::Material& defaultMaterial();

class DrawListBuilder {
public:
    DrawListBuilder() = default;
    explicit DrawListBuilder(StaticBatches::Settings batching) : batches_(batching) {}

    /// Fills `out` (reusing its storage) with what `world`'s cameras see on a screen of
    /// `screenPixels`. A null world draws nothing.
    void build(const engine::RenderWorld* world, glm::ivec2 screenPixels, FrameDrawList& out);
    const StaticBatches& batches() const { return batches_; }

private:
    struct SortEntry {
        std::uint64_t key;
        std::uint32_t index;
    };
    StaticBatches batches_;
    std::vector<SortEntry> scratch_;
    std::vector<const engine::Camera*> cameras_;
};

}  // namespace render
