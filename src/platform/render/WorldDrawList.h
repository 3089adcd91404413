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
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/Camera.h"
#include "platform/engine/Light.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/render/Quality.h"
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

/// The sun's shadow map for one camera: what casts into it, seen from the sun. The map covers a
/// square around the first `distance` metres of the camera's view, reaching `casterReach` metres
/// towards the sun for tall casters; its texels stay put in the world as the camera moves, so
/// shadow edges do not crawl.
struct ShadowDraw {
    bool enabled = false;
    std::uint32_t camera = 0;         ///< index into FrameDrawList::cameras whose view it covers
    int mapSize = 0;                  ///< texels per side
    float distance = 0.0f;            ///< metres from the camera at which shadows have faded out
    glm::mat4 viewProjection{1.0f};   ///< world → the sun's clip space (an orthographic view)
    float texelMetres = 0.0f;         ///< the side of one texel of the map
    float depthMetres = 0.0f;         ///< metres across the map's depth range
    std::vector<DrawItem> casters;    ///< opaque items in the sun's volume, sorted by mesh and submesh
};

/// A soft dark disc on the ground under a car (an object on the blob layers), where no shadow map
/// is drawn.
struct BlobShadow {
    glm::vec3 center{0.0f};  ///< on the ground under the caster, moved a little away from the sun
    glm::vec2 halfSize{0.0f};  ///< half its extent along world x and z, metres
};

struct FrameDrawList {
    std::vector<CameraDraw> cameras;  ///< in drawing order (camera depth)
    bool hasSun = false;
    glm::vec3 sunDirection{0.0f, -1.0f, 0.0f};  ///< the way the light travels, unit length
    glm::vec3 sunColor{0.0f};                   ///< colour × intensity
    engine::EnvironmentSettings environment;  ///< fog distances already scaled by the quality's draw distance
    ShadowDraw shadow;
    std::vector<BlobShadow> blobs;            ///< under the cars near the first full-screen camera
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

    /// Draw distance, shadow map or blob shadows (QualitySettings); the default draws everything
    /// the scene asks for and no shadows.
    void setQuality(const QualitySettings& quality) { quality_ = quality; }
    const QualitySettings& quality() const { return quality_; }
    /// Layers whose renderers get blob shadows when the quality asks for them (bit i: layer i),
    /// one per root entity; the game names its vehicles' layers.
    void setBlobShadowLayers(std::uint32_t mask) { blobLayers_ = mask; }
    /// The height of the ground under a point (searching down from it some metres), for the blob
    /// shadows: a car's lowest renderer need not touch the road surface (wheels sink into it).
    /// Without one, or where it finds nothing, a blob lies just above the car's lowest point.
    using GroundProbe = std::function<std::optional<float>(glm::vec3 from, float down)>;
    void setGroundProbe(GroundProbe probe) { groundProbe_ = std::move(probe); }

private:
    struct SortEntry {
        std::uint64_t key;
        std::uint32_t index;
    };
    void buildShadow(const engine::RenderWorld& world, FrameDrawList& out);
    void buildBlobs(const engine::RenderWorld& world, FrameDrawList& out);

    StaticBatches batches_;
    QualitySettings quality_{.msaaSamples = 0, .fxaa = false, .shadowMapSize = 0, .shadowDistance = 0.0f, .shadowTaps = 1,
                             .blobShadows = false, .drawDistance = 1.0f};
    std::uint32_t blobLayers_ = 0;
    GroundProbe groundProbe_;
    std::vector<SortEntry> scratch_;
    std::vector<const engine::Camera*> cameras_;
};

}  // namespace render
