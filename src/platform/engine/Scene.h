#pragma once
// Scenes: the build list, loaded scenes, and load operations.

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CallbackList.h"
#include "Result.h"
#include "SceneFile.h"

namespace engine {

class Engine;
class Entity;
class SceneBuild;

enum class LoadMode : std::uint8_t { Single, Additive };

/// One entry of content/build.json.
struct BuildEntry {
    int index = 0;
    std::string name;
    std::string path;  ///< relative to the content root
};

class BuildList {
public:
    static Result<BuildList> load(const std::filesystem::path& file);
    const BuildEntry* byIndex(int index) const;
    const BuildEntry* byName(std::string_view name) const;
    const std::vector<BuildEntry>& entries() const { return entries_; }
    void add(BuildEntry entry) { entries_.push_back(std::move(entry)); }

private:
    std::vector<BuildEntry> entries_;
};

/// A scene the engine holds: owns its entities. Loaded scenes, and the set of entities kept
/// across single-mode loads, are scene records.
class SceneRecord {
public:
    SceneRecord(int buildIndex, std::string name, std::string path);
    ~SceneRecord();
    SceneRecord(const SceneRecord&) = delete;
    SceneRecord& operator=(const SceneRecord&) = delete;

    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    bool isLoaded() const { return loaded_; }
    /// Root entities in creation order.
    std::vector<Entity*> rootEntities() const;
    std::size_t entityCount() const { return entities_.size(); }
    const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }

private:
    friend class Engine;
    friend class SceneManager;
    void adopt(std::unique_ptr<Entity> entity);
    std::unique_ptr<Entity> release(Entity& entity);

    int buildIndex_;
    std::string name_;
    std::string path_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<Entity>> entities_;
};

/// A value naming a scene; reads as not loaded once its scene is unloaded (or when empty).
class Scene {
public:
    Scene() = default;
    explicit Scene(std::weak_ptr<SceneRecord> record) : record_(std::move(record)) {}
    bool isValid() const { return !record_.expired(); }
    bool isLoaded() const {
        auto r = record_.lock();
        return r && r->isLoaded();
    }
    int buildIndex() const {
        auto r = record_.lock();
        return r ? r->buildIndex() : -1;
    }
    std::string name() const {
        auto r = record_.lock();
        return r ? r->name() : std::string();
    }
    std::vector<Entity*> rootEntities() const {
        auto r = record_.lock();
        return r ? r->rootEntities() : std::vector<Entity*>{};
    }
    SceneRecord* record() const { return record_.lock().get(); }
    bool operator==(const Scene& other) const { return record() == other.record(); }

private:
    std::weak_ptr<SceneRecord> record_;
};

/// A scene load in flight. Asynchronous loads return one; plain loads track one internally.
///
/// An asynchronous load reads and checks its file on a worker thread (with the mesh and material
/// files it names and their collision trees); then the main thread creates its objects and sets
/// their fields a piece at a time, within the frame's load budget, over as many frames as it
/// takes; and in one last frame the whole scene becomes visible, its objects' onCreate/onEnable
/// run and it is announced as loaded.
class LoadOperation {
public:
    ~LoadOperation();
    bool isDone() const { return done_; }
    /// 0 when requested, 0.9 once the file is read and parsed (while its objects are being made),
    /// 1 when the scene is loaded.
    float progress() const { return progress_.load(); }
    int buildIndex() const { return buildIndex_; }
    LoadMode mode() const { return mode_; }
    bool isAsync() const { return async_; }
    /// Set when the load failed; the message names the file and the place in it.
    const std::string& error() const { return error_; }

private:
    friend class SceneManager;
    int buildIndex_ = -1;
    std::string name_;
    std::string path_;
    LoadMode mode_ = LoadMode::Single;
    bool async_ = false;
    bool done_ = false;
    std::atomic<float> progress_{0.0f};
    std::string error_;
    std::int64_t requestedFrame_ = 0;
    /// Set to make the worker give up between entities and fields (shutdown); it outlives the
    /// worker, which `parse_` waits for when destroyed.
    std::atomic<bool> cancel_{false};
    std::future<Result<SceneDesc>> parse_;
    // Once parsed: the scene being built.
    std::unique_ptr<SceneDesc> desc_;
    std::shared_ptr<SceneRecord> record_;
    std::unique_ptr<SceneBuild> build_;
};
using LoadOperationPtr = std::shared_ptr<LoadOperation>;

/// What the report and tools see of scene traffic.
struct SceneEvent {
    enum class Kind : std::uint8_t { LoadStarted, Loaded, LoadFailed, Unloaded } kind;
    std::int64_t frame = 0;
    int buildIndex = -1;
    std::string name;
    LoadMode mode = LoadMode::Single;
    bool async = false;
};
std::string_view toString(SceneEvent::Kind kind);

class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void setBuildList(BuildList list) { build_ = std::move(list); }
    /// See EngineOptions::deterministicLoads.
    void setDeterministicLoads(bool on) { deterministic_ = on; }
    /// See EngineOptions::loadBudgetSeconds.
    void setLoadBudget(double seconds) { budget_ = std::chrono::duration<double>(seconds); }
    const BuildList& buildList() const { return build_; }

    /// Plain load: completes at the start of the next frame. False (with an error) when the index
    /// or name is not in the build list.
    bool loadScene(int buildIndex, LoadMode mode = LoadMode::Single);
    bool loadScene(std::string_view name, LoadMode mode = LoadMode::Single);
    /// Asynchronous load: the file is read and parsed on a worker thread, the scene completes no
    /// earlier than the next frame. Null (no operation) when the index or name is not in the
    /// build list.
    LoadOperationPtr loadSceneAsync(int buildIndex, LoadMode mode = LoadMode::Additive);
    LoadOperationPtr loadSceneAsync(std::string_view name, LoadMode mode = LoadMode::Additive);
    /// Unloads a loaded scene now: its entities are disabled and destroyed before this returns.
    bool unloadScene(const Scene& scene);
    bool unloadScene(int buildIndex);

    /// Loaded scenes in load order.
    std::vector<Scene> loadedScenes() const;
    std::size_t sceneCount() const { return loaded_.size(); }
    Scene sceneAt(std::size_t i) const;
    /// The first loaded scene with this build index; an empty value when none is loaded.
    Scene sceneByBuildIndex(int buildIndex) const;
    Scene sceneByName(std::string_view name) const;
    /// Where new entities go. After a single load, the new scene.
    Scene activeScene() const;
    bool setActiveScene(const Scene& scene);
    /// The entities kept across single-mode loads.
    SceneRecord& keptScene() { return *kept_; }

    /// Called after a scene's objects were created and enabled (before their onStart). A listener
    /// may add and remove listeners, itself included (CallbackList.h has the rule).
    using LoadedListener = std::function<void(const Scene&, LoadMode)>;
    CallbackId addLoadedListener(LoadedListener listener);
    void removeLoadedListener(CallbackId id);
    using EventListener = std::function<void(const SceneEvent&)>;
    void setEventListener(EventListener listener) { eventListener_ = std::move(listener); }

    /// Goes on with the pending loads, within the load budget, and finishes those that are ready
    /// (the first phase of each frame). Plain loads always finish in this call.
    void completePendingLoads();
    bool hasPendingLoads() const { return !pending_.empty(); }
    /// Unloads everything, the kept set included (engine shutdown).
    void unloadAll();

    /// All scene records that hold entities: the kept set first, then loaded scenes in load order.
    std::vector<SceneRecord*> allRecords() const;
    /// The record new entities go into.
    SceneRecord& activeRecord();

private:
    LoadOperationPtr request(const BuildEntry& entry, LoadMode mode, bool async);
    /// Builds as much of `op` as the deadline allows; true when it is finished (loaded or failed).
    bool advance(LoadOperation& op, std::chrono::steady_clock::time_point deadline);
    void fail(LoadOperation& op, const std::string& message);
    void finish(LoadOperation& op);
    void emit(SceneEvent::Kind kind, const LoadOperation& op);
    void unloadRecord(const std::shared_ptr<SceneRecord>& record);

    Engine& engine_;
    BuildList build_;
    std::vector<std::shared_ptr<SceneRecord>> loaded_;
    std::shared_ptr<SceneRecord> kept_;
    std::weak_ptr<SceneRecord> active_;
    std::shared_ptr<SceneRecord> scratch_;  ///< active scene before any scene is loaded
    std::vector<LoadOperationPtr> pending_;
    CallbackList<const Scene&, LoadMode> listeners_;
    EventListener eventListener_;
    bool deterministic_ = false;
    std::chrono::duration<double> budget_{0.004};
};

}  // namespace engine
