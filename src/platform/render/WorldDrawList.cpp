#include "platform/render/WorldDrawList.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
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
    out.shadow.enabled = false;
    out.shadow.casters.clear();
    out.blobs.clear();
    {
        // A shorter draw distance brings the fog in with it: what is no longer drawn would have
        // been nearly fog-coloured, and the horizon still meets the fog.
        const float scale = std::clamp(quality_.drawDistance, 0.05f, 1.0f);
        out.environment.fogStart *= scale;
        out.environment.fogEnd *= scale;
    }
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
    if (out.hasSun && quality_.shadowMapSize > 0 && quality_.shadowDistance > 0.0f) buildShadow(*world, out);
    if (quality_.blobShadows && blobLayers_ != 0) buildBlobs(*world, out);
}

namespace {
/// The first camera that draws a whole picture (not an overlay on another's).
int firstSceneCamera(const FrameDrawList& out) {
    for (std::size_t i = 0; i < out.cameras.size(); ++i) {
        const engine::CameraClear c = out.cameras[i].clear;
        if (c == engine::CameraClear::Sky || c == engine::CameraClear::SolidColor) return static_cast<int>(i);
    }
    return -1;
}

/// Casts shadows: opaque and lit (an unlit surface is a backdrop or glows).
bool castsShadow(const engine::Material& m) { return !m.transparent && !m.unlit; }

/// Metres towards the sun beyond the covered square from which casters still reach into it.
constexpr float kCasterReach = 120.0f;
}  // namespace

void DrawListBuilder::buildShadow(const engine::RenderWorld& world, FrameDrawList& out) {
    (void)world;
    const int index = firstSceneCamera(out);
    if (index < 0) return;
    const CameraDraw& camera = out.cameras[static_cast<std::size_t>(index)];
    const engine::Camera& source = *cameras_[static_cast<std::size_t>(index)];
    ShadowDraw& shadow = out.shadow;
    const float fogEnd = out.environment.fog && out.environment.fogEnd > out.environment.fogStart ? out.environment.fogEnd
                                                                                                  : camera.farClip;
    shadow.distance = std::min({quality_.shadowDistance, camera.farClip, fogEnd});
    shadow.mapSize = quality_.shadowMapSize;
    shadow.camera = static_cast<std::uint32_t>(index);

    // The sphere around the slice of the view from the near plane to the shadow distance.
    const float aspect = static_cast<float>(camera.viewport.z) / static_cast<float>(std::max(camera.viewport.w, 1));
    const float tanY = std::tan(glm::radians(source.verticalFieldOfView(aspect)) * 0.5f);
    const float tanX = tanY * aspect;
    const glm::mat4 toWorld = glm::inverse(camera.view);
    glm::vec3 corners[8];
    glm::vec3 centre(0.0f);
    for (int i = 0; i < 8; ++i) {
        const float z = (i & 4) ? shadow.distance : camera.nearClip;
        const glm::vec3 v((i & 1 ? 1.0f : -1.0f) * tanX * z, (i & 2 ? 1.0f : -1.0f) * tanY * z, z);
        corners[i] = glm::vec3(toWorld * glm::vec4(v, 1.0f));
        centre += corners[i] / 8.0f;
    }
    float radius = 0.0f;
    for (const glm::vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
    radius = std::ceil(radius);  // a steady size: only whole metres

    const glm::vec3 sun = out.sunDirection;
    const glm::vec3 up = std::abs(sun.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    // Snap the centre to whole texels of the sun's view, so the map's texels keep their place.
    const glm::mat4 axes = glm::lookAtLH(glm::vec3(0.0f), sun, up);
    const float texel = 2.0f * radius / static_cast<float>(shadow.mapSize);
    glm::vec3 local = glm::vec3(axes * glm::vec4(centre, 1.0f));
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    centre = glm::vec3(glm::inverse(axes) * glm::vec4(local, 1.0f));
    const glm::vec3 eye = centre - sun * (radius + kCasterReach);
    const glm::mat4 view = glm::lookAtLH(eye, centre, up);
    const glm::mat4 projection = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, 2.0f * radius + kCasterReach);
    shadow.viewProjection = projection * view;
    shadow.texelMetres = texel;
    shadow.depthMetres = 2.0f * radius + kCasterReach;
    const engine::Frustum volume = engine::Frustum::fromMatrix(shadow.viewProjection);

    auto& casters = shadow.casters;
    for (const StaticChunk* chunk : batches_.chunks()) {
        if (!source.drawsLayer(chunk->layer) || !volume.intersects(chunk->mesh->bounds())) continue;
        const auto& submeshes = chunk->mesh->submeshes();
        for (std::uint32_t sub = 0; sub < submeshes.size(); ++sub) {
            if (submeshes[sub].indexCount == 0 || !castsShadow(*chunk->materials[sub])) continue;
            casters.push_back({chunk->mesh.get(), chunk->materials[sub], sub, kIdentity, true});
        }
    }
    for (const engine::MeshRenderer* renderer : batches_.unbatched()) {
        const engine::Mesh* mesh = renderer->drawnMesh().get();
        if (!mesh || !source.drawsLayer(renderer->layer()) || !volume.intersects(renderer->worldBounds())) continue;
        const auto& submeshes = mesh->submeshes();
        for (std::uint32_t sub = 0; sub < submeshes.size(); ++sub) {
            const engine::Material* material = renderer->drawnMaterial(sub);
            if (!material) material = &defaultMaterial();
            if (submeshes[sub].indexCount == 0 || !castsShadow(*material)) continue;
            casters.push_back({mesh, material, sub, renderer->localToWorld(), false});
        }
    }
    std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.worldSpace != b.worldSpace) return a.worldSpace;
        if (a.mesh != b.mesh) return a.mesh->id() < b.mesh->id();
        return a.submesh < b.submesh;
    });
    shadow.enabled = true;
}

void DrawListBuilder::buildBlobs(const engine::RenderWorld& world, FrameDrawList& out) {
    const int index = firstSceneCamera(out);
    if (index < 0) return;
    const engine::Camera& source = *cameras_[static_cast<std::size_t>(index)];
    const glm::vec3 eye = out.cameras[static_cast<std::size_t>(index)].position;
    constexpr float kReach = 80.0f;  // metres: past them a blob is a few pixels
    // Above the lowest point (the tyres' contact): the road's surface may lie a little higher
    // than the bottom of the wheels that sink into it.
    constexpr float kBlobLift = 0.12f;
    constexpr float kBlobRim = 0.7f;  // metres beyond the car's outline
    constexpr float kGroundLift = 0.05f;  // above a probed ground (the drawn road may lie a little higher)
    // One blob per object: the renderers of one root entity (a car's body, cabin, wheels) joined
    // into one box; batched or not (a car that has stood still since it appeared is batched).
    struct Caster {
        const engine::Transform* root;
        engine::Bounds box;  ///< every renderer of the object
    };
    std::vector<Caster> found;
    const auto onBlobLayer = [this](int layer) { return layer >= 0 && layer < 32 && ((blobLayers_ >> layer) & 1u) != 0; };
    for (const engine::MeshRenderer* renderer : world.renderers()) {
        if (!renderer->isActiveAndEnabled() || !renderer->drawnMesh() || !source.drawsLayer(renderer->layer())) continue;
        const engine::Bounds& b = renderer->worldBounds();
        if (glm::length(b.center - eye) > kReach) continue;
        // The renderer's own layer or its root's: a car's wheels may sit on the default layer.
        const engine::Transform* root = &renderer->transform();
        while (root->parent()) root = root->parent();
        if (!onBlobLayer(renderer->layer()) && !onBlobLayer(root->entity().layer())) continue;
        auto it = std::find_if(found.begin(), found.end(), [&](const Caster& c) { return c.root == root; });
        if (it == found.end()) {
            found.push_back({root, b});
        } else {
            const glm::vec3 lo = glm::min(it->box.center - it->box.extents, b.center - b.extents);
            const glm::vec3 hi = glm::max(it->box.center + it->box.extents, b.center + b.extents);
            it->box = engine::Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
        }
    }
    const glm::vec3 sun = out.hasSun ? out.sunDirection : glm::vec3(0, -1, 0);
    for (const Caster& c : found) {
        const float bottom = c.box.center.y - c.box.extents.y;
        // Half the caster's height, carried along the light to the ground, moves the disc off.
        const float lift = c.box.extents.y;
        const glm::vec2 shift = sun.y < -0.2f ? glm::vec2(sun.x, sun.z) / -sun.y * lift : glm::vec2(0.0f);
        // On the ground the probe finds, else just above the object's lowest point.
        float ground = bottom + kBlobLift;
        if (groundProbe_) {
            const glm::vec3 from(c.box.center.x, c.box.center.y + c.box.extents.y, c.box.center.z);
            if (auto y = groundProbe_(from, 2.0f * c.box.extents.y + 2.0f)) ground = *y + kGroundLift;
        }
        // Larger than the car by a soft rim, which is what shows around it.
        out.blobs.push_back({{c.box.center.x + shift.x, ground, c.box.center.z + shift.y},
                             glm::vec2(c.box.extents.x, c.box.extents.z) * 1.2f + glm::vec2(kBlobRim)});
    }
}

}  // namespace render
