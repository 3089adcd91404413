#pragma once
// The engine: owns every entity, runs the frame loop, and is the door to scenes, time, input and
// application services. docs/frame-order.md describes one frame; `FramePhase` names its phases.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "Application.h"
#include "Audio.h"
#include "CallbackList.h"
#include "ComponentRegistry.h"
#include "ContentCache.h"
#include "Entity.h"
#include "FrameTask.h"
#include "Input.h"
#include "ProjectSettings.h"
#include "Scene.h"
#include "SceneFile.h"
#include "Time.h"

namespace engine {

/// The phases of one frame, in order.
enum class FramePhase : std::uint8_t {
    Idle,         ///< between frames
    Loads,        ///< finish pending scene loads: create their objects, then raise scene-loaded
    Input,        ///< apply queued input events
    Start,        ///< onStart of components enabled since the last start phase
    FixedSteps,   ///< per fixed step: onStep, then the step hooks (physics, its notices)
    Frame,        ///< onFrame
    Tasks,        ///< resume frame tasks whose wait is over
    Late,         ///< onLateFrame
    Destroy,      ///< destroy what was marked during the frame, free what was destroyed
    EndOfFrame,   ///< end-of-frame hooks (stores hand their changes to the writer)
};
std::string_view toString(FramePhase phase);

struct EngineOptions {
    std::filesystem::path contentRoot;  ///< folder holding project.json, build.json, scenes/, templates/
    bool loadProjectFiles = true;       ///< read project.json and build.json from the content root
    /// An asynchronous load completes in the first frame after its request, waiting for its
    /// worker if need be, instead of whenever the worker happens to finish. Headless runs and
    /// tests use it so that a run is the same however fast the machine is.
    bool deterministicLoads = false;
    /// Main-thread time per frame for making the objects of scenes that load asynchronously
    /// (seconds). A load always gets at least one step per frame; deterministic loads ignore it.
    double loadBudgetSeconds = 0.004;
};

class SceneBuild;
class SceneBuilder;

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine of this run (the most recently constructed one that is still alive), for the
    /// game's static accessors that take no engine (its manager singletons). The platform never
    /// uses it: per-engine state is a service of its engine (provide / service below), reached
    /// through the engine a component or a scene build belongs to, so that several engines can
    /// live side by side.
    static Engine* current();
    /// Increases with every engine constructed; lets per-run statics tell runs apart.
    std::uint64_t runId() const { return runId_; }

    ComponentRegistry& registry() { return registry_; }
    ProjectSettings& project() { return project_; }
    SceneManager& scenes() { return *scenes_; }
    TemplateLibrary& templates() { return *templates_; }
    /// Mesh and material files named by scene files.
    ContentCache& content() { return *content_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Application& application() { return application_; }
    Audio& audio() { return audio_; }
    TaskScheduler& tasks() { return tasks_; }
    FramePhase phase() const { return phase_; }
    const std::filesystem::path& contentRoot() const { return contentRoot_; }

    // ----- services -----
    /// Makes a service (the stores, the localisation, the physics world, the UI registry, …)
    /// reachable through this engine. The engine holds it until it shuts down, after every
    /// component is destroyed and the hooks are dropped; services are released in the reverse
    /// order of providing.
    template <class T>
    void provide(std::shared_ptr<T> service) {
        const std::size_t slot = serviceSlot<T>();
        if (slot >= serviceSlots_.size()) serviceSlots_.resize(slot + 1, nullptr);
        serviceSlots_[slot] = service.get();
        services_[std::type_index(typeid(T))] = service;
        serviceOrder_.push_back(std::move(service));
    }
    /// The service of type T, or null when none was provided. Components ask for services every
    /// frame, so this is an index into a table rather than a hash of the type's name.
    template <class T>
    T* service() const {
        const std::size_t slot = serviceSlot<T>();
        return slot < serviceSlots_.size() ? static_cast<T*>(serviceSlots_[slot]) : nullptr;
    }

    // ----- entities -----
    /// Creates an active, empty entity in the active scene (or under `parent`, in its scene).
    Entity* createEntity(std::string name, Transform* parent = nullptr);
    /// Creates an entity tree from a template at a world position and rotation, in the active scene.
    Result<Entity*> instantiate(const TemplateRef& templ, const glm::vec3& position, const glm::quat& rotation);
    /// Creates an entity tree from a template under `parent` (keeping the template's local placement),
    /// or at the template's own placement in the active scene when `parent` is null.
    Result<Entity*> instantiate(const TemplateRef& templ, Transform* parent = nullptr);
    /// Destroys an entity (with its children) or a component at the end of this frame. It reads as
    /// present until then.
    void destroy(Object* object);
    /// Destroys now: every reference reads as absent before this returns. The memory is released
    /// at the end of the frame, so a component may destroy itself this way.
    void destroyNow(Object* object);
    /// Keeps an entity (the root of its hierarchy) alive across single-mode scene loads.
    void keepAcrossLoads(Entity& entity);

    // ----- finding (active entities of every loaded scene and the kept set) -----
    template <class T>
    std::vector<T*> findComponents() const;
    template <class T>
    T* findComponent() const;
    Entity* findWithTag(std::string_view tag) const;
    std::vector<Entity*> findAllWithTag(std::string_view tag) const;
    /// An active entity by name, or by a path of names from a root ("Canvas/HUD/Speed").
    Entity* find(std::string_view nameOrPath) const;

    // ----- the frame loop -----
    /// Runs one frame that lasted `realDelta` seconds of real time.
    void frame(double realDelta);
    std::int64_t frameCount() const { return time_.frameCount; }
    // The hook lists follow the callback-list rule (CallbackList.h, docs/frame-order.md): a hook
    // removed while the hooks run is not called from then on and may remove itself; one added
    // while they run is first called the next time.
    /// Calls made once per fixed step, after the components' onStep (the physics world).
    CallbackId addStepHook(std::function<void()> hook);
    /// Calls made at the end of every frame, after destruction (stores hand over their changes).
    CallbackId addEndOfFrameHook(std::function<void()> hook);
    /// Calls made when the application pauses (true) or resumes, after the components heard it.
    CallbackId addPauseHook(std::function<void(bool)> hook);
    /// Removes a hook of any of the three lists; unknown ids are ignored.
    void removeHook(CallbackId id);

    /// The watched transforms (Transform::watch) that changed since the last call, each once;
    /// the ones destroyed since are left out.
    std::vector<Transform*> takeWatchedChanges();

    /// Application pause (the app goes to the background) and focus notices.
    void setApplicationPaused(bool paused);
    void setApplicationFocused(bool focused);
    /// Hears each pause notice (`pause` true) and focus notice as it arrives, before anything
    /// handles it: a recording of the session keeps them with the rest of its input.
    void setApplicationNoticeObserver(std::function<void(bool pause, bool value)> observer) { noticeObserver_ = std::move(observer); }

    /// Destroys every entity (onDisable, onDestroy), runs the end-of-frame hooks one last time.
    /// The destructor calls it; calling it twice is harmless.
    void shutdown();
    bool isShutDown() const { return shutDown_; }

private:
    friend class Entity;
    friend class Component;
    friend class Transform;
    friend class SceneBuild;
    friend class SceneBuilder;
    friend class SceneManager;  // raises scene-loaded
    // ----- building scenes: SceneBuilder (SceneBuild.h) is their public face -----
    struct EntityBuild;
    /// Starts building a scene's objects into `scene`; nothing is made yet.
    std::unique_ptr<SceneBuild> beginSceneBuild(const SceneDesc& desc, SceneRecord& scene);
    /// Goes on building until done or until `deadline` has passed, after at least one step (one
    /// root entity's tree, or one component's fields). True when done. On an error nothing of the
    /// build is left behind.
    Result<bool> continueSceneBuild(SceneBuild& build, std::chrono::steady_clock::time_point deadline);
    /// Releases the objects of a build that will not be completed.
    void abandonSceneBuild(SceneBuild& build);
    /// Creates a scene's objects and sets their fields in one go, without running any hook. On an
    /// error nothing is left behind.
    Result<void> prepareScene(const SceneDesc& desc, SceneRecord& scene, std::vector<Entity*>& created);
    /// Makes objects made by prepareScene visible and runs their onCreate/onEnable.
    void activateCreated(const std::vector<Entity*>& created);
    /// Disables and destroys every entity of a record (scene unload).
    void destroyRecordEntities(SceneRecord& record);

    // ----- used by entities, components and transforms -----
    void componentEnabledChanged(Component& component);
    void activateSubtree(Entity& root);
    /// Moves an entity and its descendants into another scene record.
    void moveToScene(Entity& entity, SceneRecord& scene);
    std::size_t liveComponentCount(Hook list) const;

    struct HookList {
        std::vector<Component*> items;
        std::size_t holes = 0;
    };
    struct IdScope;

    Entity* newEntity(SceneRecord& scene, std::string name);
    /// Creates the entity trees of one file's root descriptions (one id scope) and sets their
    /// fields, without running any hook; `created` collects every entity made. On an error
    /// nothing is left behind.
    Result<std::vector<Entity*>> buildEntities(const std::vector<const EntityDesc*>& roots, SceneRecord& scene,
                                               Transform* parent, std::vector<Entity*>& created);
    std::unique_ptr<EntityBuild> startBuild(std::vector<const EntityDesc*> roots, SceneRecord& scene, Transform* parent,
                                            std::size_t expected);
    Result<bool> advanceBuild(EntityBuild& build, std::chrono::steady_clock::time_point deadline);
    Entity* makeEntity(EntityBuild& build, const EntityDesc& desc, Transform* under, IdScope& scope);
    Result<Entity*> instantiateTemplate(const TemplateRef& templ, SceneRecord& scene, Transform* parent,
                                        const glm::vec3* position, const glm::quat* rotation);
    /// Releases objects that never went live (a failed load).
    void discardUnactivated(std::vector<Entity*>& created);
    void goLive(Component& c);
    void goDead(Component& c);
    void destroyEntityTree(Entity& entity);
    void destroyComponent(Component& c, bool removeFromEntity);
    void addToList(int list, Component& c);
    void removeFromList(int list, Component& c);
    void runList(int list, void (Component::*hook)());
    void compactList(int list);
    void runStartPhase();
    void runDestroyPhase();
    void reportQueueCap(std::string_view queue, std::size_t left);
    void broadcastSceneLoaded(int buildIndex);
    template <class F>
    void forEachLiveComponent(std::uint16_t hook, F&& f);
    std::uint64_t runId_;
    std::filesystem::path contentRoot_;
    ComponentRegistry registry_;
    ProjectSettings project_;
    std::unique_ptr<ContentCache> content_;
    std::unique_ptr<TemplateLibrary> templates_;
    std::unique_ptr<SceneManager> scenes_;
    Time time_;
    FixedStepTimer fixedTimer_;
    Input input_;
    Application application_;
    Audio audio_{*this};
    TaskScheduler tasks_;
    FramePhase phase_ = FramePhase::Idle;

    HookList lists_[3];  // step, frame, late
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<std::unique_ptr<Entity>> deadEntities_;
    std::vector<Ref<Transform>> watchedChanges_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    CallbackList<> stepHooks_, endHooks_;
    CallbackList<bool> pauseHooks_;
    std::function<void(bool, bool)> noticeObserver_;
    bool shutDown_ = false;
    Engine* previous_ = nullptr;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    /// The services by the index serviceSlot gives their type: what service() reads.
    std::vector<void*> serviceSlots_;
    /// A small number for each service type, handed out the first time the type is used.
    static std::size_t nextServiceSlot();
    template <class T>
    static std::size_t serviceSlot() {
        static const std::size_t slot = nextServiceSlot();
        return slot;
    }
    std::vector<std::shared_ptr<void>> serviceOrder_;
};

template <class T>
std::vector<T*> Engine::findComponents() const {
    std::vector<T*> out;
    for (SceneRecord* record : scenes_->allRecords()) {
        for (const auto& entity : record->entities()) {
            if (!entity->isAlive() || !entity->activeInHierarchy()) continue;
            for (const auto& c : entity->components()) {
                if (!c->isAlive()) continue;
                if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
            }
        }
    }
    return out;
}

template <class T>
T* Engine::findComponent() const {
    for (SceneRecord* record : scenes_->allRecords()) {
        for (const auto& entity : record->entities()) {
            if (!entity->isAlive() || !entity->activeInHierarchy()) continue;
            for (const auto& c : entity->components()) {
                if (!c->isAlive()) continue;
                if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
            }
        }
    }
    return nullptr;
}

}  // namespace engine
