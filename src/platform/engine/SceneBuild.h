#pragma once
// Building a scene's objects from its parsed description, for the scene manager (and the
// benchmarks that time it): in one go (`prepare`) or a piece at a time within a deadline
// (`begin`, then `advance` until done), then `activate`, which makes the objects visible and
// runs their onCreate/onEnable. Nothing runs a hook before `activate`; a failed or abandoned
// build leaves nothing behind. Components and game code never build scenes: they load them
// through the scene manager or instantiate templates through the engine.

#include <chrono>
#include <memory>
#include <vector>

#include "Engine.h"

namespace engine {

/// A scene's objects in the making: created and given their fields a piece at a time without any
/// hook running, invisible to finds until activated.
class SceneBuild {
public:
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;
    /// The objects made so far, parents before children.
    const std::vector<Entity*>& created() const;

private:
    friend class Engine;
    struct State;
    explicit SceneBuild(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// The scene-building steps of one engine.
class SceneBuilder {
public:
    explicit SceneBuilder(Engine& engine) : engine_(engine) {}

    /// Starts building a scene's objects into `scene`; nothing is made yet.
    std::unique_ptr<SceneBuild> begin(const SceneDesc& desc, SceneRecord& scene) { return engine_.beginSceneBuild(desc, scene); }
    /// Goes on building until done or until `deadline` has passed, after at least one step (one
    /// root entity's tree, or one component's fields). True when done. On an error nothing of the
    /// build is left behind.
    Result<bool> advance(SceneBuild& build, std::chrono::steady_clock::time_point deadline) {
        return engine_.continueSceneBuild(build, deadline);
    }
    /// Releases the objects of a build that will not be completed.
    void abandon(SceneBuild& build) { engine_.abandonSceneBuild(build); }
    /// Creates a scene's objects and sets their fields in one go, without running any hook. On an
    /// error nothing is left behind.
    Result<void> prepare(const SceneDesc& desc, SceneRecord& scene, std::vector<Entity*>& created) {
        return engine_.prepareScene(desc, scene, created);
    }
    /// Makes the objects of a finished build visible and runs their onCreate/onEnable.
    void activate(const std::vector<Entity*>& created) { engine_.activateCreated(created); }
    /// Disables and destroys every entity of a record (scene unload).
    void destroyRecord(SceneRecord& record) { engine_.destroyRecordEntities(record); }

private:
    Engine& engine_;
};

}  // namespace engine
