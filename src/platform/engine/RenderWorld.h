#pragma once
// The render world of an engine: what the front end draws, and the meshes and materials that
// scene files name.
//
// Mesh renderers, cameras, lights and render environments join its lists when they are enabled
// (and their entity active) and leave them when disabled or destroyed, so the lists hold exactly
// what is to be drawn; the lifecycle keeps them current, which makes the raw pointers in them
// valid until the next change of the scenes. Headless runs keep the same lists and draw nothing.
//
// Meshes and materials named by path come from the engine's ContentCache: read on first use (or
// while their scene loads in the background) and shared for the rest of the run.

#include <string>
#include <string_view>
#include <vector>

#include "ContentCache.h"
#include "Light.h"
#include "Material.h"
#include "Mesh.h"
#include "Result.h"

namespace engine {

class Camera;
class Engine;
class MeshRenderer;

class RenderWorld {
public:
    explicit RenderWorld(ContentCache& content);
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    /// The engine's render world, made on first use; null when the engine has shut down
    /// without ever having one.
    static RenderWorld* of(Engine& engine);

    /// Enabled renderers, in no particular order.
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    /// Enabled cameras, in the order they were enabled.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    /// Enabled lights, in the order they were enabled.
    const std::vector<Light*>& lights() const { return lights_; }
    /// The environment in force: the most recently enabled one's, or the defaults.
    const EnvironmentSettings& environment() const;

    /// A primitive by name ("Cube"), or a mesh file by path under the content root
    /// ("meshes/Road.mesh.json").
    Result<MeshPtr> mesh(std::string_view nameOrPath);
    /// A material file by path under the content root ("materials/Asphalt.json").
    Result<MaterialPtr> material(std::string_view path);

    // ----- kept current by the components -----
    void add(MeshRenderer& renderer);
    void remove(MeshRenderer& renderer);
    void add(Camera& camera);
    void remove(Camera& camera);
    void add(Light& light);
    void remove(Light& light);
    void add(RenderEnvironment& environment);
    void remove(RenderEnvironment& environment);

private:
    ContentCache& content_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<RenderEnvironment*> environments_;
};

}  // namespace engine
