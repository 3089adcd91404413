#include "platform/render/WorldDrawList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/engine/Entity.h"
#include "platform/engine/MeshRenderer.h"
#include "platform/engine/RenderWorld.h"
#include "platform/engine/Transform.h"

namespace render {

namespace {

constexpr std::uint64_t kTransparentBit = std::uint64_t{1} << 63;

/// 0 nearer than 16 m, then one band per doubling of the distance, 7 from 1024 m on.
std::uint64_t distanceBand(float metres) {
    if (!(metres >= 16.0f)) return 0;
    return static_cast<std::uint64_t>(std::min(7, 1 + static_cast<int>(std::floor(std::log2(metres / 16.0f)))));
}

/// Metres from `point` to the nearest point of `box` (0 inside it).
float distanceTo(const engine::Bounds& box, const glm::vec3& point) {
    const glm::vec3 outside = glm::max(glm::abs(point - box.center) - box.extents, glm::vec3(0.0f));
    return glm::length(outside);
}

bool glows(const engine::Material& m) {
    const engine::Color e = m.emission();
    return e.r > 0.0f || e.g > 0.0f || e.b > 0.0f;
}

/// Opaque: distance band (3 bits), material (20), mesh (20), submesh (8), then distance (12) so
/// that a run of one material and mesh is drawn near to far. Ids beyond a field's width only cost
/// batching.
std::uint64_t opaqueKey(const engine::Material& m, const engine::Mesh& mesh, std::uint32_t submesh, float nearest, float distance,
                        float far) {
    const auto depth = static_cast<std::uint64_t>(std::clamp(distance / far, 0.0f, 1.0f) * 4095.0f);
    return (distanceBand(nearest) << 60) | ((m.id() & 0xFFFFF) << 40) | ((mesh.id() & 0xFFFFF) << 20) |
           ((std::uint64_t{submesh} & 0xFF) << 12) | depth;
}

/// Transparent: far to near. The bits of a non-negative float order like the float.
std::uint64_t transparentKey(float distance) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(std::max(distance, 0.0f));
    return kTransparentBit | (0xFFFFFFFFu - bits);
}

const glm::mat4 kIdentity(1.0f);

float luminance(const engine::Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace

const engine::Material& defaultMaterial() {
    static const engine::Material material(engine::Color{0.75f, 0.75f, 0.75f, 1.0f}, "Default");
    return material;
}

void DrawListBuilder::build(const engine::RenderWorld* world, glm::ivec2 screen, FrameDrawList& out) {
    out.stats = {};
    out.hasSun = false;
    out.sunColor = glm::vec3(0.0f);
    out.environment = world ? world->environment() : engine::EnvironmentSettings{};
    cameras_.clear();
    if (world) {
        for (const engine::Camera* c : world->cameras()) {
            if (c->isActiveAndEnabled()) cameras_.push_back(c);
        }
    }
    std::stable_sort(cameras_.begin(), cameras_.end(), [](const engine::Camera* a, const engine::Camera* b) { return a->depth < b->depth; });
    out.cameras.resize(cameras_.size());
    out.stats.cameras = static_cast<std::uint32_t>(cameras_.size());
    batches_.update(world);
    out.stats.batches = batches_.stats();
    if (!world || cameras_.empty()) return;

    float brightest = -1.0f;
    for (const engine::Light* light : world->lights()) {
        if (light->type != engine::LightType::Directional || !light->isActiveAndEnabled()) continue;
        const float power = luminance(light->color) * light->intensity;
        if (power <= brightest) continue;
        brightest = power;
        out.hasSun = true;
        out.sunDirection = glm::normalize(light->transform().forward());
        out.sunColor = glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
    }

    const glm::vec2 size(std::max(screen.x, 1), std::max(screen.y, 1));
    for (std::size_t ci = 0; ci < cameras_.size(); ++ci) {
        const engine::Camera& camera = *cameras_[ci];
        CameraDraw& draw = out.cameras[ci];
        const glm::vec4 vp = glm::clamp(camera.viewport, glm::vec4(0.0f), glm::vec4(1.0f));
        draw.viewport = glm::ivec4(static_cast<int>(std::lround(vp.x * size.x)), static_cast<int>(std::lround(vp.y * size.y)),
                                   std::max(1, static_cast<int>(std::lround(vp.z * size.x))),
                                   std::max(1, static_cast<int>(std::lround(vp.w * size.y))));
        const float aspect = static_cast<float>(draw.viewport.z) / static_cast<float>(draw.viewport.w);
        draw.view = camera.viewMatrix();
        draw.projection = camera.projectionMatrix(aspect);
        draw.viewProjection = draw.projection * draw.view;
        draw.position = camera.transform().position();
        draw.clear = camera.clearFlags;
        draw.background = camera.backgroundColor;
        draw.nearClip = camera.nearClip > 0.0f ? camera.nearClip : 0.01f;
        draw.farClip = std::max(camera.farClip, camera.nearClip + 1.0f);
        draw.items.clear();
        draw.order.clear();
        scratch_.clear();
        const engine::Frustum frustum = engine::Frustum::fromMatrix(draw.viewProjection);

        // Past the fog's end every opaque surface is the fog's colour: only what glows (emission
        // shows through fog) and what blends with what is behind it is drawn there.
        const engine::EnvironmentSettings& env = out.environment;
        const float fogEnd = env.fog && env.fogEnd > env.fogStart ? env.fogEnd : std::numeric_limits<float>::infinity();
        const auto addItem = [&](const engine::Mesh& mesh, const engine::Material& material, std::uint32_t s, const glm::mat4& model,
                                 bool worldSpace, float nearest, float distance) {
            const auto index = static_cast<std::uint32_t>(draw.items.size());
            draw.items.push_back({&mesh, &material, s, model, worldSpace});
            scratch_.push_back({material.transparent ? transparentKey(distance)
                                                     : opaqueKey(material, mesh, s, nearest, distance, draw.farClip),
                                index});
        };

        for (const StaticChunk* chunk : batches_.chunks()) {
            ++out.stats.chunks;
            const engine::Bounds& bounds = chunk->mesh->bounds();
            const float nearest = distanceTo(bounds, draw.position);
            bool drawn = false;
            if (camera.drawsLayer(chunk->layer) && frustum.intersects(bounds)) {
                const float distance = glm::length(bounds.center - draw.position);
                const auto& submeshes = chunk->mesh->submeshes();
                for (std::uint32_t s = 0; s < submeshes.size(); ++s) {
                    const engine::Material& material = *chunk->materials[s];
                    if (submeshes[s].indexCount == 0 || (nearest > fogEnd && !glows(material))) continue;
                    addItem(*chunk->mesh, material, s, kIdentity, true, nearest, distance);
                    drawn = true;
                }
            }
            if (!drawn) ++out.stats.chunksCulled;
        }

        for (const engine::MeshRenderer* renderer : batches_.unbatched()) {
            const engine::Mesh* mesh = renderer->drawnMesh().get();
            if (!mesh || mesh->submeshes().empty()) continue;
            ++out.stats.renderers;
            if (!camera.drawsLayer(renderer->layer())) {
                ++out.stats.culled;
                continue;
            }
            const engine::Bounds& bounds = renderer->worldBounds();
            if (!frustum.intersects(bounds)) {
                ++out.stats.culled;
                continue;
            }
            const glm::mat4& model = renderer->localToWorld();
            const float distance = glm::length(bounds.center - draw.position);
            const float nearest = distanceTo(bounds, draw.position);
            const auto& submeshes = mesh->submeshes();
            bool drawn = false;
            for (std::uint32_t s = 0; s < submeshes.size(); ++s) {
                if (submeshes[s].indexCount == 0) continue;
                const engine::Material* material = renderer->drawnMaterial(s);
                if (!material) material = &defaultMaterial();
                if (nearest > fogEnd && !glows(*material) && !material->transparent) continue;
                addItem(*mesh, *material, s, model, false, nearest, distance);
                drawn = true;
            }
            if (!drawn) ++out.stats.culled;
        }
        std::sort(scratch_.begin(), scratch_.end(), [](const SortEntry& a, const SortEntry& b) {
            return a.key != b.key ? a.key < b.key : a.index < b.index;
        });
        draw.order.reserve(scratch_.size());
        draw.opaqueCount = 0;
        for (const SortEntry& e : scratch_) {
            draw.order.push_back(e.index);
            if ((e.key & kTransparentBit) == 0) ++draw.opaqueCount;
        }
        out.stats.items += static_cast<std::uint32_t>(draw.items.size());

        // The nearest point lights whose sphere of reach touches the view volume.
        struct Candidate {
            float distance;
            PointLightData data;
        };
        std::vector<Candidate> candidates;
        for (const engine::Light* light : world->lights()) {
            if (light->type != engine::LightType::Point || !light->isActiveAndEnabled() || light->range <= 0.0f) continue;
            const glm::vec3 p = light->transform().position();
            if (!frustum.intersects(engine::Bounds{p, glm::vec3(light->range)})) continue;
            candidates.push_back({glm::length(p - draw.position),
                                  {p, light->range, glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity}});
        }
        const auto keep = std::min<std::size_t>(candidates.size(), kMaxPointLights);
        std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep), candidates.end(),
                          [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
        draw.pointLightCount = static_cast<int>(keep);
        for (std::size_t i = 0; i < keep; ++i) draw.pointLights[i] = candidates[i].data;
    }
}

}  // namespace render
