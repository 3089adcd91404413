/*
 * Keeps the lists of enabled render components and finds meshes and materials by name. Renderers
 * store their own list position in slot_, which makes joining and leaving constant-time at the
 * cost of order; the other lists are searched and stay in order, which environment() relies on to
 * pick the newest.
 */
#include "RenderWorld.h"

#include <algorithm>

#include "Camera.h"
#include "Engine.h"
#include "MeshRenderer.h"
#include "Primitives.h"

namespace engine {

namespace {
template <class T>
void addOnce(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) == list.end()) list.push_back(&item);
}
}  // namespace

RenderWorld::RenderWorld(ContentCache& content) : content_(content) {}

RenderWorld* RenderWorld::of(Engine& engine) {
    // Looked up before the shutdown test, so a world that already exists is still found after
    // shutdown.
    if (auto* world = engine.service<RenderWorld>()) return world;
    if (engine.isShutDown()) return nullptr;
    auto world = std::make_shared<RenderWorld>(engine.content());
    // Taken before the move below empties `world`.
    RenderWorld* raw = world.get();
    engine.provide(std::move(world));
    return raw;
}

const EnvironmentSettings& RenderWorld::environment() const {
    static const EnvironmentSettings defaults;
    return environments_.empty() ? defaults : static_cast<const EnvironmentSettings&>(*environments_.back());
}

Result<MeshPtr> RenderWorld::mesh(std::string_view nameOrPath) {
    // Primitive names win over paths, so they never reach the content cache.
    if (auto type = primitiveFromName(nameOrPath)) return sharedPrimitive(*type);
    if (nameOrPath.find('/') == std::string_view::npos && nameOrPath.find('.') == std::string_view::npos) {
        return makeError("no primitive is named \"" + std::string(nameOrPath) +
                         "\" (Cube, Plane, Quad, Sphere, Cylinder); a mesh file is named by its path, such as "
                         "\"meshes/Road.mesh.json\"");
    }
    return content_.mesh(nameOrPath);
}

Result<MaterialPtr> RenderWorld::material(std::string_view path) { return content_.material(path); }

void RenderWorld::add(MeshRenderer& renderer) {
    if (renderer.slot_ >= 0) return;
    renderer.slot_ = static_cast<std::int32_t>(renderers_.size());
    renderers_.push_back(&renderer);
}

void RenderWorld::remove(MeshRenderer& renderer) {
    if (renderer.slot_ < 0) return;
    const auto slot = static_cast<std::size_t>(renderer.slot_);
    // The last renderer fills the gap: removing slot 1 of 4 moves slot 3 into it. If the renderer
    // is itself the last, these writes change nothing, and setting its slot to -1 must still come
    // at the end.
    MeshRenderer* last = renderers_.back();
    renderers_[slot] = last;
    last->slot_ = renderer.slot_;
    renderers_.pop_back();
    renderer.slot_ = -1;
}

void RenderWorld::add(Camera& camera) { addOnce(cameras_, camera); }
void RenderWorld::remove(Camera& camera) { std::erase(cameras_, &camera); }
void RenderWorld::add(Light& light) { addOnce(lights_, light); }
void RenderWorld::remove(Light& light) { std::erase(lights_, &light); }
void RenderWorld::add(RenderEnvironment& environment) { addOnce(environments_, environment); }
// Erasing keeps the order, so when the newest environment leaves, the one enabled before it is in
// force again.
void RenderWorld::remove(RenderEnvironment& environment) { std::erase(environments_, &environment); }

}  // namespace engine
