/*
 * Turns requests for scenes into live records of entities, frame by frame. A request is looked up
 * in the build list and queued as an operation; completePendingLoads later parses it, has
 * SceneBuilder make its objects through advance, and ends it in finish or fail. An asynchronous
 * request is parsed by a worker and may be built over several frames, while a plain one goes from
 * file to live scene in one call. The manager owns the kept set, the scratch record and the loaded
 * list; the active scene is a weak reference to scratch or a loaded record.
 */
#include "Scene.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ContentCache.h"
#include "Engine.h"
#include "SceneBuild.h"
#include "JsonFile.h"
#include "Log.h"

namespace engine {

std::string_view toString(SceneEvent::Kind kind) {
    switch (kind) {
        case SceneEvent::Kind::LoadStarted: return "load-started";
        case SceneEvent::Kind::Loaded: return "loaded";
        case SceneEvent::Kind::LoadFailed: return "load-failed";
        case SceneEvent::Kind::Unloaded: return "unloaded";
    }
    // Reached when the value is none of the enumerators; without a default case, compilers can
    // warn about an enumerator the switch misses.
    return "loaded";
}

// ----- BuildList -----

Result<BuildList> BuildList::load(const std::filesystem::path& file) {
    auto parsed = readJsonFile(file, "build list");
    if (!parsed) return makeError(parsed.error());
    const nlohmann::json& doc = *parsed;
    // The contains test has to come before the lookup: operator[] on a const JSON object requires
    // the key to exist.
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        return makeError(file.string() + ": expected {\"scenes\": [{\"name\", \"path\"}, ...]}");
    }
    BuildList list;
    const auto& scenes = doc["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        const auto& s = scenes[i];
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("path") || !s["path"].is_string()) {
            return makeError(file.string() + ": /scenes/" + std::to_string(i) + " needs a \"name\" and a \"path\" text");
        }
        // Searches the entries added so far, so the error names the later of two equal names: for
        // A, B, A it reports /scenes/2.
        if (list.byName(s["name"].get<std::string>())) {
            return makeError(file.string() + ": /scenes/" + std::to_string(i) + ": the name is used twice");
        }
        // The build index is the position in the array, so reordering the file renumbers its
        // scenes.
        list.entries_.push_back({static_cast<int>(i), s["name"].get<std::string>(), s["path"].get<std::string>()});
    }
    return list;
}

// Compares the stored index instead of using it as a position, because add() accepts entries with
// any index. The pointer leads into the vector, so adding an entry or replacing the list can leave
// it dangling.
const BuildEntry* BuildList::byIndex(int index) const {
    for (const auto& e : entries_) {
        if (e.index == index) return &e;
    }
    return nullptr;
}

const BuildEntry* BuildList::byName(std::string_view name) const {
    for (const auto& e : entries_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// ----- SceneRecord -----

SceneRecord::SceneRecord(int buildIndex, std::string name, std::string path)
    : buildIndex_(buildIndex), name_(std::move(name)), path_(std::move(path)) {}

// Defined here because the header only forward-declares Entity, and destroying the owned entities
// needs the complete type.
SceneRecord::~SceneRecord() = default;

std::vector<Entity*> SceneRecord::rootEntities() const {
    std::vector<Entity*> roots;
    for (const auto& e : entities_) {
        if (e->isAlive() && !e->transform().parent()) roots.push_back(e.get());
    }
    return roots;
}

void SceneRecord::adopt(std::unique_ptr<Entity> entity) {
    entity->scene_ = this;
    entities_.push_back(std::move(entity));
}

// Hands ownership to the caller, or gives null when this record does not own the entity. The
// others keep their creation order; the entity's scene_ still points here until another record
// adopts it.
std::unique_ptr<Entity> SceneRecord::release(Entity& entity) {
    auto it = std::find_if(entities_.begin(), entities_.end(), [&](const auto& p) { return p.get() == &entity; });
    if (it == entities_.end()) return nullptr;
    auto owned = std::move(*it);
    entities_.erase(it);
    return owned;
}

// ----- SceneManager -----

SceneManager::SceneManager(Engine& engine)
    : engine_(engine),
      kept_(std::make_shared<SceneRecord>(-1, "KeptAcrossLoads", "")),
      scratch_(std::make_shared<SceneRecord>(-1, "Untitled", "")) {
    // These two records do not pass through finish, which marks a scene as loaded, so they are
    // marked by hand. Their build index of -1 sets them apart from the entries read from a file.
    kept_->loaded_ = true;
    scratch_->loaded_ = true;
    active_ = scratch_;
}

SceneManager::~SceneManager() = default;

// The scratch record, while it exists, comes between the kept set and the loaded scenes. A scene
// still being built is absent until finish adds it. The pointers do not keep their records alive.
std::vector<SceneRecord*> SceneManager::allRecords() const {
    std::vector<SceneRecord*> out;
    out.reserve(loaded_.size() + 2);
    out.push_back(kept_.get());
    if (scratch_) out.push_back(scratch_.get());
    for (const auto& r : loaded_) out.push_back(r.get());
    return out;
}

bool SceneManager::loadScene(int buildIndex, LoadMode mode) {
    const BuildEntry* entry = build_.byIndex(buildIndex);
    if (!entry) {
        logError("Scene with build index " + std::to_string(buildIndex) + " is not in the build list; nothing is loaded");
        return false;
    }
    // The returned operation can be dropped, since pending_ holds its own reference until the load
    // ends.
    request(*entry, mode, false);
    return true;
}

bool SceneManager::loadScene(std::string_view name, LoadMode mode) {
    const BuildEntry* entry = build_.byName(name);
    if (!entry) {
        logError("Scene '" + std::string(name) + "' is not in the build list; nothing is loaded");
        return false;
    }
    request(*entry, mode, false);
    return true;
}

LoadOperationPtr SceneManager::loadSceneAsync(int buildIndex, LoadMode mode) {
    const BuildEntry* entry = build_.byIndex(buildIndex);
    if (!entry) {
        logError("Scene with build index " + std::to_string(buildIndex) + " is not in the build list; nothing is loaded");
        return nullptr;
    }
    return request(*entry, mode, true);
}

LoadOperationPtr SceneManager::loadSceneAsync(std::string_view name, LoadMode mode) {
    const BuildEntry* entry = build_.byName(name);
    if (!entry) {
        logError("Scene '" + std::string(name) + "' is not in the build list; nothing is loaded");
        return nullptr;
    }
    return request(*entry, mode, true);
}

LoadOperationPtr SceneManager::request(const BuildEntry& entry, LoadMode mode, bool async) {
    auto op = std::make_shared<LoadOperation>();
    op->buildIndex_ = entry.index;
    op->name_ = entry.name;
    op->path_ = entry.path;
    op->mode_ = mode;
    op->async_ = async;
    op->requestedFrame_ = engine_.frameCount();
    if (async) {
        // The worker only reads files and the (read-only) registry; objects are made on the main thread.
        TemplateLibrary* library = &engine_.templates();
        // The worker gets a raw pointer and touches only the two atomics through it. parse_ is
        // declared after them and is therefore destroyed first, and the destructor of a future
        // from std::async waits for its task, so the atomics outlive the worker.
        LoadOperation* raw = op.get();
        std::string path = entry.path;
        op->parse_ = std::async(std::launch::async, [library, raw, path] {
            auto result = library->loadScene(path, &raw->cancel_);
            // Stored for a failed parse as well, so that the main thread collects the error
            // instead of waiting on.
            raw->progress_.store(0.9f);
            return result;
        });
    }
    pending_.push_back(op);
    emit(SceneEvent::Kind::LoadStarted, *op);
    logDebug("Scene load requested: " + entry.name + (async ? " (async)" : ""));
    return op;
}

void SceneManager::emit(SceneEvent::Kind kind, const LoadOperation& op) {
    if (!eventListener_) return;
    eventListener_(SceneEvent{kind, engine_.frameCount(), op.buildIndex_, op.name_, op.mode_, op.async_});
}

LoadOperation::~LoadOperation() = default;

// Takes the whole queue, ends or advances what it can, and puts the rest back in request order. In
// deterministic mode it waits for each worker and sets no deadline, so the frame in which a load
// completes does not depend on timing.
void SceneManager::completePendingLoads() {
    if (pending_.empty()) return;
    const std::int64_t frame = engine_.frameCount();
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = deterministic_ ? std::chrono::steady_clock::time_point::max()
                                         : now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(budget_);
    // Loads requested while these complete (by the new objects' onCreate) wait for a later frame.
    auto batch = std::move(pending_);
    // A moved-from vector has an unspecified content; clearing it makes sure that new requests
    // start from an empty queue.
    pending_.clear();
    std::vector<LoadOperationPtr> waiting;
    bool budgetLeft = true;
    // Asynchronous loads complete in the order they were asked for: one that is not done holds
    // back those behind it (their files go on being read meanwhile).
    bool asyncAhead = false;
    for (auto& op : batch) {
        // A load requested in frame 10 is skipped while the count is still 10 and taken up at 11.
        // Plain loads are not held back by an asynchronous one ahead of them.
        if (op->requestedFrame_ >= frame || (op->async_ && asyncAhead)) {
            waiting.push_back(op);
            continue;
        }
        if (op->async_) {
            asyncAhead = true;
            // A future gives its result once, so an operation whose build goes on from an earlier
            // frame must skip this part; desc_ tells the two apart.
            if (!op->desc_) {
                // The worker sets 0.9 as it returns: from then on its result is (all but) there.
                if (!deterministic_ && op->progress_.load() < 0.9f) {
                    waiting.push_back(op);
                    continue;
                }
                // Blocks until the worker has returned: for the rest of the read in deterministic
                // mode, otherwise for the short step after it stored 0.9.
                auto desc = op->parse_.get();
                if (!desc) {
                    fail(*op, desc.error().message);
                    asyncAhead = false;
                    continue;
                }
                op->desc_ = std::make_unique<SceneDesc>(std::move(*desc));
            }
            // The budget is shared by the frame's loads; once spent, the rest wait for the next frame.
            if (!budgetLeft) {
                // budgetLeft starts true and is measured again only after an asynchronous build
                // step. The first parsed operation thus gets a step in each call, even when plain
                // loads have used up the time.
                waiting.push_back(op);
                continue;
            }
            if (advance(*op, deadline)) {
                asyncAhead = false;
            } else {
                waiting.push_back(op);
            }
            budgetLeft = std::chrono::steady_clock::now() < deadline;
        } else {
            auto desc = engine_.templates().loadScene(op->path_);
            if (!desc) {
                fail(*op, desc.error().message);
                continue;
            }
            op->desc_ = std::make_unique<SceneDesc>(std::move(*desc));
            // The operation is not put on the waiting list, so it has to end here; the latest
            // possible time point sets the build no limit.
            advance(*op, std::chrono::steady_clock::time_point::max());
        }
    }
    // pending_ now holds what was requested during this call. With A and B waiting and C new, the
    // queue becomes A, B, C.
    waiting.insert(waiting.end(), pending_.begin(), pending_.end());
    pending_ = std::move(waiting);
}

bool SceneManager::advance(LoadOperation& op, std::chrono::steady_clock::time_point deadline) {
    if (!op.build_) {
        op.record_ = std::make_shared<SceneRecord>(op.buildIndex_, op.name_, op.path_);
        op.build_ = SceneBuilder(engine_).begin(*op.desc_, *op.record_);
    }
    // Two levels of result: an error means that the build failed, while a value of false means
    // that the deadline came first and the next call goes on with the same build_.
    auto done = SceneBuilder(engine_).advance(*op.build_, deadline);
    if (!done) {
        // The build has released its objects: the loaded scenes are as they were.
        op.build_.reset();
        fail(op, done.error().message);
        return true;
    }
    if (!*done) return false;
    finish(op);
    return true;
}

// Ends the operation before the event goes out, so a listener already sees it done. progress_
// stays where it was, which makes isDone and error(), not a progress of 1, the signs of a failed
// load.
void SceneManager::fail(LoadOperation& op, const std::string& message) {
    op.error_ = message;
    op.done_ = true;
    op.record_.reset();
    op.desc_.reset();
    logError("Scene '" + op.name_ + "' failed to load: " + message);
    emit(SceneEvent::Kind::LoadFailed, op);
}

void SceneManager::finish(LoadOperation& op) {
    auto record = std::move(op.record_);
    // Copied because the build that holds the list is destroyed on the next line, while activate
    // needs the entities further down.
    const std::vector<Entity*> created = op.build_->created();
    op.build_.reset();
    if (op.mode_ == LoadMode::Single) {
        // Works on a copy, since unloadRecord erases from loaded_; the newest scene goes first.
        // Unloading the active scene when it is the last one makes a scratch record active, which
        // is why scratch is dropped after this loop. That leaves active_ expired until the new
        // record takes its place.
        auto old = loaded_;
        for (auto it = old.rbegin(); it != old.rend(); ++it) unloadRecord(*it);
        if (scratch_) {
            SceneBuilder(engine_).destroyRecord(*scratch_);
            scratch_.reset();
        }
    }
    loaded_.push_back(record);
    // An additive load leaves the active scene alone, the scratch record included, unless there is
    // none.
    if (op.mode_ == LoadMode::Single || active_.expired()) active_ = record;
    // The record is already listed and, for a single load, active, but its loaded_ is still false.
    // Until activate returns, lookups do not find the scene and unloadScene refuses it.
    SceneBuilder(engine_).activate(created);
    op.desc_.reset();  // the objects keep nothing of it
    record->loaded_ = true;
    op.done_ = true;
    op.progress_.store(1.0f);
    logInfo("Scene loaded: " + op.name_ + " (build index " + std::to_string(op.buildIndex_) + ", " +
            (op.mode_ == LoadMode::Single ? "single" : "additive") + (op.async_ ? ", asynchronous" : "") + ")");
    emit(SceneEvent::Kind::Loaded, op);
    const Scene scene{record};
    listeners_.invoke(scene, op.mode_);
    engine_.broadcastSceneLoaded(op.buildIndex_);
}

// An empty or expired scene gives a null record, which matches nothing. The kept set and scratch
// are not in loaded_, so they cannot be unloaded this way. The return right after unloadRecord
// matters, because the erase invalidates the loop.
bool SceneManager::unloadScene(const Scene& scene) {
    SceneRecord* raw = scene.record();
    for (auto& r : loaded_) {
        if (r.get() == raw && r->loaded_) {
            unloadRecord(r);
            return true;
        }
    }
    return false;
}

bool SceneManager::unloadScene(int buildIndex) { return unloadScene(sceneByBuildIndex(buildIndex)); }

void SceneManager::unloadRecord(const std::shared_ptr<SceneRecord>& record) {
    auto keep = record;  // the list entry goes away below
    // Cleared before the entities go, so that an unloadScene call for the same scene during their
    // destruction returns false instead of starting over.
    keep->loaded_ = false;
    SceneBuilder(engine_).destroyRecord(*keep);
    std::erase(loaded_, keep);
    // The oldest remaining scene becomes active. When none is left, scratch steps in, so new
    // entities still have a record to go to.
    if (active_.lock() == keep) {
        if (!loaded_.empty()) {
            active_ = loaded_.front();
        } else {
            if (!scratch_) scratch_ = std::make_shared<SceneRecord>(-1, "Untitled", "");
            scratch_->loaded_ = true;
            active_ = scratch_;
        }
    }
    if (!engine_.isShutDown()) logInfo("Scene unloaded: " + keep->name());
    if (eventListener_) {
        // The mode and the async flag are fixed values here and do not tell how the scene was
        // loaded.
        eventListener_(SceneEvent{SceneEvent::Kind::Unloaded, engine_.frameCount(), keep->buildIndex(), keep->name(),
                                  LoadMode::Additive, false});
    }
}

void SceneManager::unloadAll() {
    // Loads still being read are given up: every worker is told first, so that they stop while
    // the scenes go, within an entity or a field (a mesh) of their files.
    for (auto& op : pending_) op->cancel_.store(true);
    // A large mesh file is read whole between two of those checks: its read gives up too.
    if (!pending_.empty()) engine_.content().stopLoading();
    auto old = loaded_;
    for (auto it = old.rbegin(); it != old.rend(); ++it) unloadRecord(*it);
    // Comes after the loop because unloading the last scene may have just created this record.
    if (scratch_) SceneBuilder(engine_).destroyRecord(*scratch_);
    SceneBuilder(engine_).destroyRecord(*kept_);
    for (auto& op : pending_) {
        // The future is invalid for plain loads and once its result has been taken. A worker still
        // running uses the template library and the operation, so it is waited for before the
        // queue is cleared. These loads end without a LoadFailed event.
        if (op->parse_.valid()) op->parse_.wait();
        if (op->build_) SceneBuilder(engine_).abandon(*op->build_);
    }
    pending_.clear();
}

// Leaves out records whose loaded_ is false, that is, those being activated or unloaded at this
// moment.
std::vector<Scene> SceneManager::loadedScenes() const {
    std::vector<Scene> out;
    for (const auto& r : loaded_) {
        if (r->loaded_) out.emplace_back(r);
    }
    return out;
}

Scene SceneManager::sceneAt(std::size_t i) const {
    auto scenes = loadedScenes();
    return i < scenes.size() ? scenes[i] : Scene{};
}

Scene SceneManager::sceneByBuildIndex(int buildIndex) const {
    for (const auto& r : loaded_) {
        if (r->loaded_ && r->buildIndex() == buildIndex) return Scene{r};
    }
    return {};
}

Scene SceneManager::sceneByName(std::string_view name) const {
    for (const auto& r : loaded_) {
        if (r->loaded_ && r->name() == name) return Scene{r};
    }
    return {};
}

Scene SceneManager::activeScene() const { return Scene{active_}; }

// Accepts only records in the loaded list, so neither the kept set nor scratch can be made active
// from here; on false the active scene is unchanged.
bool SceneManager::setActiveScene(const Scene& scene) {
    for (auto& r : loaded_) {
        if (r.get() == scene.record() && r->loaded_) {
            active_ = r;
            return true;
        }
    }
    return false;
}

// Falls back to scratch, made anew if a single load dropped it, so the caller gets a record even
// when the active one is gone.
SceneRecord& SceneManager::activeRecord() {
    auto r = active_.lock();
    if (r) return *r;
    if (!scratch_) scratch_ = std::make_shared<SceneRecord>(-1, "Untitled", "");
    scratch_->loaded_ = true;
    active_ = scratch_;
    return *scratch_;
}

CallbackId SceneManager::addLoadedListener(LoadedListener listener) { return listeners_.add(std::move(listener)); }

void SceneManager::removeLoadedListener(CallbackId id) { listeners_.remove(id); }

}  // namespace engine
