/*
 * Runs the frame loop and takes each component through its life: activation calls onCreate, goLive
 * calls onEnable and queues the component, the start phase calls onStart and puts it in the step,
 * frame and late lists, and goDead takes it out again. Destruction has two stages: objects are
 * torn down with their hooks, then parked in the dead lists until the end of the destroy phase
 * frees them. Hooks may enable, disable, create or destroy anything while a pass is running, so
 * passes work on snapshots, moved-out batches or lists with holes, and check a component again
 * after calling it.
 */
#include "Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <map>

#include "Log.h"

namespace engine {

namespace {
// The newest engine. Each engine keeps the one it displaced in previous_ and puts it back if it is
// still the current one when it is destroyed.
Engine* currentEngine = nullptr;
// Incremented before use, so the first engine gets id 1.
std::atomic<std::uint64_t> runCounter{0};
// These numbers index lists_, Component::listSlot_ and kListHooks alike. Loops over 0 to 2 pair a
// list with its hook bit by index alone, so the order must stay the same in all of them.
constexpr int kStepList = 0;
constexpr int kFrameList = 1;
constexpr int kLateList = 2;
constexpr std::uint16_t kListHooks[3] = {HookStep, HookFrame, HookLateFrame};
/// Rounds of the start and destroy phases in one frame: what their calls queue is handled in the
/// same phase up to this many times, then reported and left for the next frame.
constexpr int kQueueRounds = 64;
}  // namespace

std::string_view toString(FramePhase phase) {
    switch (phase) {
        case FramePhase::Idle: return "idle";
        case FramePhase::Loads: return "loads";
        case FramePhase::Input: return "input";
        case FramePhase::Start: return "start";
        case FramePhase::FixedSteps: return "fixed-steps";
        case FramePhase::Frame: return "frame";
        case FramePhase::Tasks: return "tasks";
        case FramePhase::Late: return "late";
        case FramePhase::Destroy: return "destroy";
        case FramePhase::EndOfFrame: return "end-of-frame";
    }
    // Reached only by a value outside the enumerators. There is no default case above, so a
    // compiler can warn when a new phase has no name.
    return "idle";
}

Engine* Engine::current() { return currentEngine; }

// The counter is shared by all engines, so a type has the same slot in each of them. If the first
// service provided belongs to the third type ever used, its slot is 2 and provide() grows the
// table to three entries, two of them null.
std::size_t Engine::nextServiceSlot() {
    static std::atomic<std::size_t> slots{0};
    return slots++;
}

// current() answers with this engine before the members below are built. The project settings are
// read before the template library receives them, and the content cache exists before its pointer
// is passed on. A project or build file that fails to load is logged and construction goes on
// without it.
Engine::Engine(EngineOptions options) : runId_(++runCounter), contentRoot_(std::move(options.contentRoot)) {
    previous_ = currentEngine;
    currentEngine = this;
    if (options.loadProjectFiles && !contentRoot_.empty()) {
        if (auto project = ProjectSettings::load(contentRoot_ / "project.json")) {
            project_ = std::move(*project);
        } else {
            logError(project.error().message);
        }
    }
    content_ = std::make_unique<ContentCache>(contentRoot_);
    templates_ = std::make_unique<TemplateLibrary>(contentRoot_, registry_, project_, content_.get());
    scenes_ = std::make_unique<SceneManager>(*this);
    scenes_->setDeterministicLoads(options.deterministicLoads);
    scenes_->setLoadBudget(options.loadBudgetSeconds);
    if (options.loadProjectFiles && !contentRoot_.empty()) {
        if (auto build = BuildList::load(contentRoot_ / "build.json")) {
            scenes_->setBuildList(std::move(*build));
        } else {
            logError(build.error().message);
        }
    }
    fixedTimer_.setStep(time_.fixedDelta);
}

Engine::~Engine() {
    // Teardown runs before current() is handed back, so hooks called by it can still reach this
    // engine there.
    shutdown();
    if (currentEngine == this) currentEngine = previous_;
}

// ----- entities -----

Entity* Engine::newEntity(SceneRecord& scene, std::string name) {
    auto entity = std::unique_ptr<Entity>(new Entity(*this, scene, std::move(name)));
    Entity* raw = entity.get();
    scene.adopt(std::move(entity));
    return raw;
}

Entity* Engine::createEntity(std::string name, Transform* parent) {
    SceneRecord& scene = parent ? parent->entity().scene() : scenes_->activeRecord();
    Entity* entity = newEntity(scene, std::move(name));
    if (parent) entity->transform().setParent(parent, false);
    return entity;
}

void Engine::moveToScene(Entity& entity, SceneRecord& scene) {
    if (&entity.scene() == &scene) return;
    // Collects the tree breadth first. The vector grows while it is walked, so the loop uses an
    // index: a push_back may move the elements and would invalidate iterators. Nothing changes
    // owner until the whole tree is known.
    std::vector<Entity*> subtree{&entity};
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        for (Transform* child : subtree[i]->transform().children()) subtree.push_back(&child->entity());
    }
    for (Entity* e : subtree) {
        if (auto owned = e->scene().release(*e)) scene.adopt(std::move(owned));
    }
}

void Engine::keepAcrossLoads(Entity& entity) {
    // The whole hierarchy moves, so keeping a child also keeps its ancestors and siblings.
    Entity& root = entity.transform().root()->entity();
    moveToScene(root, scenes_->keptScene());
}

// ----- enabling and lists -----

void Engine::goLive(Component& c) {
    // live_ is set before onEnable, so a nested call for the same component returns here instead
    // of enabling it twice.
    if (c.live_) return;
    c.live_ = true;
    c.onEnable();
    // onEnable may have disabled or destroyed the component; it must then enter neither a list nor
    // the start queue.
    if (!c.isAlive() || !c.live_) return;
    // onStart runs once in a component's life. One that has started goes straight back into its
    // lists, while a new one waits for the start phase and gets no step, frame or late calls
    // before it.
    if (c.started_) {
        for (int l = 0; l < 3; ++l) {
            if (c.hooks_ & kListHooks[l]) addToList(l, c);
        }
    } else if (!c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.emplace_back(&c);
    }
}

void Engine::goDead(Component& c) {
    // The component leaves the lists before onDisable runs. An entry in the start queue stays: the
    // start phase skips it if the component is still disabled, and uses it if the component was
    // enabled again in the meantime.
    if (!c.live_) return;
    c.live_ = false;
    for (int l = 0; l < 3; ++l) removeFromList(l, c);
    c.onDisable();
}

void Engine::componentEnabledChanged(Component& c) {
    // Before onCreate, or under an inactive entity, only the flag changes; activateSubtree reads
    // it when the entity becomes active.
    if (!c.created_ || !c.entity_->activeInHierarchy()) return;
    if (c.enabled_) {
        goLive(c);
    } else {
        goDead(c);
    }
}

void Engine::activateSubtree(Entity& root) {
    // Hooks may add or remove components, which would upset a loop over components_ itself. The
    // raw pointers stay valid because destroyed components are parked, not freed, until the
    // destroy phase. A component added by a hook is not visited by this loop.
    std::vector<Component*> snapshot;
    for (auto& c : root.components_) snapshot.push_back(c.get());
    for (Component* c : snapshot) {
        if (!c->isAlive() || !root.activeInHierarchy_) continue;
        if (!c->created_) {
            c->created_ = true;
            c->onCreate();
        }
        // Each condition is tested again because onCreate may have changed it. The entity's own
        // transform gets onCreate but is not made live here.
        if (c->isAlive() && c->enabled_ && !c->live_ && root.activeInHierarchy_ && c != &root.transform()) goLive(*c);
    }
    // A copy, because hooks run for one child may reparent, add or destroy others. Parents are
    // activated before their children.
    const auto children = root.transform().children();
    for (Transform* child : children) {
        if (child->isAlive()) child->entity().refreshActiveInHierarchy();
    }
}

void Engine::addToList(int list, Component& c) {
    // A slot of -1 or below means the component is not in the list, so adding it twice has no
    // effect. The stored index lets removeFromList find the entry without a search.
    if (c.listSlot_[list] >= 0) return;
    c.listSlot_[list] = static_cast<std::int32_t>(lists_[list].items.size());
    lists_[list].items.push_back(&c);
}

// Leaves a null instead of erasing, so the indices of a running runList and the slots of other
// components stay right. Removing B from [A, B, C] gives [A, null, C] with one hole.
void Engine::removeFromList(int list, Component& c) {
    const std::int32_t slot = c.listSlot_[list];
    if (slot < 0) return;
    lists_[list].items[static_cast<std::size_t>(slot)] = nullptr;
    ++lists_[list].holes;
    c.listSlot_[list] = -1;
}

// Closes the holes and keeps the order: [A, null, C] becomes [A, C], and C's slot goes from 2 to
// 1. It must not run during a pass over the same list, because entries would shift under the
// loop's index.
void Engine::compactList(int list) {
    HookList& l = lists_[list];
    if (l.holes == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < l.items.size(); ++i) {
        if (Component* c = l.items[i]) {
            c->listSlot_[list] = static_cast<std::int32_t>(out);
            l.items[out++] = c;
        }
    }
    l.items.resize(out);
    l.holes = 0;
}

void Engine::runList(int list, void (Component::*hook)()) {
    // Indexing through the vector survives a reallocation when a hook adds components. One that is
    // disabled and enabled again during the pass moves to a slot past count, so it is never called
    // twice in one pass.
    auto& items = lists_[list].items;
    const std::size_t count = items.size();  // components added during the pass wait a frame
    for (std::size_t i = 0; i < count; ++i) {
        if (Component* c = items[i]) (c->*hook)();
    }
    compactList(list);
}

// Holes are entries without a component and are not counted. A hook that has no list gives 0.
std::size_t Engine::liveComponentCount(Hook hook) const {
    for (int l = 0; l < 3; ++l) {
        if (kListHooks[l] == hook) return lists_[l].items.size() - lists_[l].holes;
    }
    return 0;
}

void Engine::runStartPhase() {
    // Components enabled by an onStart are started in the same phase, up to a limit of rounds, so
    // that components that keep enabling others cannot hold the frame for ever.
    for (int round = 0; round < kQueueRounds && !startQueue_.empty(); ++round) {
        // The queue is moved out first, since onStart may enable components and goLive then
        // appends to startQueue_.
        auto batch = std::move(startQueue_);
        startQueue_.clear();
        for (auto& ref : batch) {
            Component* c = ref.get();
            if (!c) continue;
            // Cleared before the checks, so that a component skipped because it is disabled can be
            // queued again when it is next enabled.
            c->startQueued_ = false;
            if (!c->live_ || c->started_) continue;
            // Marked for destruction this frame: it never starts.
            if (c->destroyQueued_ || c->entity_->destroyQueued_) continue;
            // Set before the call: if onStart disables and enables its own component, goLive puts
            // it in the lists directly instead of queueing a second start.
            c->started_ = true;
            c->onStart();
            if (!c->isAlive() || !c->live_) continue;
            for (int l = 0; l < 3; ++l) {
                if (c->hooks_ & kListHooks[l]) addToList(l, *c);
            }
        }
    }
    // What is left starts in the next frame's start phase.
    if (!startQueue_.empty()) reportQueueCap("start", startQueue_.size());
}

void Engine::reportQueueCap(std::string_view queue, std::size_t left) {
    logError("The " + std::string(queue) + " queue was still filling after " + std::to_string(kQueueRounds) +
             " rounds: " + std::to_string(left) + " left for the next frame");
}

template <class F>
void Engine::forEachLiveComponent(std::uint16_t hook, F&& f) {
    // Targets are gathered before any call, because a callback may create or destroy entities and
    // so change the containers being walked. The references read as null once a target is
    // destroyed, and one disabled by an earlier callback is skipped.
    std::vector<Ref<Component>> targets;
    for (SceneRecord* record : scenes_->allRecords()) {
        for (const auto& e : record->entities()) {
            for (const auto& c : e->components()) {
                if (c->live_ && (c->hooks_ & hook)) targets.emplace_back(c.get());
            }
        }
    }
    for (auto& ref : targets) {
        if (Component* c = ref.get(); c && c->live_) f(*c);
    }
}

void Engine::broadcastSceneLoaded(int buildIndex) {
    forEachLiveComponent(HookSceneLoaded, [buildIndex](Component& c) { c.onSceneLoaded(buildIndex); });
}

void Engine::setApplicationPaused(bool paused) {
    if (noticeObserver_) noticeObserver_(true, paused);
    // Set before the components are called, so that they read the new state from the application.
    application_.paused_ = paused;
    forEachLiveComponent(HookApplicationPause, [paused](Component& c) { c.onApplicationPause(paused); });
    pauseHooks_.invoke(paused);
}

void Engine::setApplicationFocused(bool focused) {
    if (noticeObserver_) noticeObserver_(false, focused);
    application_.focused_ = focused;
    forEachLiveComponent(HookApplicationFocus, [focused](Component& c) { c.onApplicationFocus(focused); });
}

// ----- destruction -----

void Engine::destroy(Object* object) {
    // The destroyQueued_ flags keep an object from being queued twice. The start phase reads them
    // too, so a component marked itself, or on a marked entity, does not start.
    if (!object || !object->isAlive()) return;
    if (auto* e = dynamic_cast<Entity*>(object)) {
        if (e->destroyQueued_) return;
        e->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
    }
    destroyQueue_.emplace_back(object);
}

void Engine::destroyNow(Object* object) {
    // Hooks run inside this call, but memory is only parked, so a caller that is part of the
    // destroyed object can still return through its own code.
    if (!object || !object->isAlive()) return;
    if (auto* e = dynamic_cast<Entity*>(object)) {
        destroyEntityTree(*e);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c == &c->entity().transform()) {
            logError("A transform cannot be destroyed on its own; destroy its entity instead", c);
            return;
        }
        destroyComponent(*c, true);
    }
}

void Engine::destroyComponent(Component& c, bool removeFromEntity) {
    if (!c.isAlive()) return;
    goDead(c);
    // onDisable may itself have destroyed the component, in which case the rest has already been
    // done.
    if (!c.isAlive()) return;
    // onDestroy is paired with onCreate: a component that was never activated gets neither. Its
    // tasks are stopped afterwards, which also catches those started by onDestroy.
    if (c.created_) c.onDestroy();
    tasks_.stopAllOwnedBy(&c);
    c.markDestroyed();
    // The tree teardown passes false: there the components stay in their entity and are freed with
    // it. A component destroyed alone is moved out of its entity and parked.
    if (removeFromEntity) {
        auto& list = c.entity_->components_;
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
        if (it != list.end()) {
            deadComponents_.push_back(std::move(*it));
            list.erase(it);
        }
    }
}

void Engine::destroyEntityTree(Entity& root) {
    if (!root.isAlive()) return;
    std::vector<Entity*> subtree{&root};
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        for (Transform* child : subtree[i]->transform().children()) subtree.push_back(&child->entity());
    }
    // Everything is disabled first, then destroyed: an onDestroy sees its siblings disabled.
    for (Entity* e : subtree) {
        std::vector<Component*> snapshot;
        for (auto& c : e->components_) snapshot.push_back(c.get());
        for (Component* c : snapshot) {
            if (c->isAlive()) goDead(*c);
        }
    }
    for (Entity* e : subtree) {
        std::vector<Component*> snapshot;
        for (auto& c : e->components_) snapshot.push_back(c.get());
        for (Component* c : snapshot) destroyComponent(*c, false);
        e->markDestroyed();
        e->activeInHierarchy_ = false;
    }
    Transform& t = root.transform();
    // Only the root is unlinked; links inside the tree are left as they are. The parent's
    // watchedBelow_ is reduced by the tree's own count, so a tree with 3 passes -3. The cast comes
    // before the minus so that a signed value is negated.
    if (t.parent_) {
        std::erase(t.parent_->children_, &t);
        if (t.watchedBelow_ > 0) t.parent_->addWatchedBelow(-static_cast<std::int64_t>(t.watchedBelow_));
    }
    t.parent_ = nullptr;
    // Descendants are handed over before their ancestors. The scene gives up ownership here, and
    // deadEntities_ holds the entities until the destroy phase ends.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        if (auto owned = (*it)->scene().release(**it)) deadEntities_.push_back(std::move(owned));
    }
}

void Engine::destroyRecordEntities(SceneRecord& record) {
    // A root already destroyed by an earlier root's hooks is ignored by destroyEntityTree. The
    // memory is held until the next destroy phase.
    for (Entity* root : record.rootEntities()) destroyEntityTree(*root);
}

void Engine::runDestroyPhase() {
    // Destroying may mark more for destruction (an onDestroy calling destroy()): those go in the
    // same phase, up to the same limit of rounds as the start phase.
    for (int round = 0; round < kQueueRounds && !destroyQueue_.empty(); ++round) {
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : batch) {
            // An entry reads as null if it was destroyed earlier, such as a child queued together
            // with its parent.
            if (Object* o = ref.get()) destroyNow(o);
        }
    }
    // What is left is destroyed in the next frame's destroy phase.
    if (!destroyQueue_.empty()) reportQueueCap("destroy", destroyQueue_.size());
    // Parked objects are freed here, after the rounds above have finished calling hooks.
    deadComponents_.clear();
    deadEntities_.clear();
}

// ----- hooks -----

// A hook's id tells its list in the low two bits, so that one removeHook serves all three.
namespace {
// Tags start at 1, so the id 0 matches no list. List id 5 with the end-of-frame tag becomes 5 * 4
// + 2 = 22; removeHook gets the tag back as 22 & 3 = 2 and the list's id as 22 >> 2 = 5.
constexpr CallbackId kStepHookTag = 1, kEndHookTag = 2, kPauseHookTag = 3;
CallbackId tagged(CallbackId id, CallbackId tag) { return id == 0 ? 0 : (id << 2) | tag; }
}  // namespace

std::vector<Transform*> Engine::takeWatchedChanges() {
    std::vector<Transform*> changed;
    changed.reserve(watchedChanges_.size());
    for (const Ref<Transform>& ref : watchedChanges_) {
        if (Transform* t = ref.get()) {
            // Cleared as the transform is taken, so that its next change can list it again.
            t->changeListed_ = false;
            changed.push_back(t);
        }
    }
    watchedChanges_.clear();
    return changed;
}

CallbackId Engine::addStepHook(std::function<void()> hook) { return tagged(stepHooks_.add(std::move(hook)), kStepHookTag); }

CallbackId Engine::addEndOfFrameHook(std::function<void()> hook) {
    return tagged(endHooks_.add(std::move(hook)), kEndHookTag);
}

CallbackId Engine::addPauseHook(std::function<void(bool)> hook) {
    return tagged(pauseHooks_.add(std::move(hook)), kPauseHookTag);
}

void Engine::removeHook(CallbackId id) {
    switch (id & 3u) {
        case kStepHookTag: stepHooks_.remove(id >> 2); break;
        case kEndHookTag: endHooks_.remove(id >> 2); break;
        case kPauseHookTag: pauseHooks_.remove(id >> 2); break;
        default: break;
    }
}

// ----- the frame -----

void Engine::frame(double realDelta) {
    if (shutDown_) return;
    // A negative duration counts as zero, so the real and unscaled clocks never run backwards.
    if (realDelta < 0) realDelta = 0;
    ++time_.frameCount;
    Log::get().setFrame(time_.frameCount);
    // The cap limits what the game sees of a long frame, not the real clocks. With a maximumDelta
    // of 0.25 and a timeScale of 0.5, a frame of 2 seconds gives an unscaledDelta of 0.25 and a
    // deltaTime of 0.125, while unscaledTime and realTime advance by 2.
    time_.unscaledDelta = std::min(realDelta, time_.maximumDelta);
    time_.deltaTime = time_.unscaledDelta * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += realDelta;
    time_.realTime += realDelta;
    // Tasks that suspend during this frame count their waits from here.
    tasks_.frame = time_.frameCount;
    tasks_.gameTime = time_.time;
    tasks_.realTime = time_.realTime;

    phase_ = FramePhase::Loads;
    scenes_->completePendingLoads();

    phase_ = FramePhase::Input;
    input_.beginFrame();

    phase_ = FramePhase::Start;
    runStartPhase();

    phase_ = FramePhase::FixedSteps;
    // Set again every frame, so a changed fixedDelta takes effect in the next one.
    fixedTimer_.setStep(time_.fixedDelta);
    const int steps = fixedTimer_.advance(time_.deltaTime);
    // During the steps deltaTime holds the fixed step, so code that reads it works in both places.
    // The frame's own value is kept here and put back before onFrame. A frame may have no step at
    // all.
    const double frameDelta = time_.deltaTime;
    for (int i = 0; i < steps; ++i) {
        time_.inFixedStep = true;
        time_.fixedTime += time_.fixedDelta;
        time_.deltaTime = time_.fixedDelta;
        runList(kStepList, &Component::onStep);
        // Runs after every onStep of this step and while inFixedStep is still true.
        stepHooks_.invoke();
        time_.inFixedStep = false;
    }
    time_.deltaTime = frameDelta;

    phase_ = FramePhase::Frame;
    runList(kFrameList, &Component::onFrame);

    phase_ = FramePhase::Tasks;
    tasks_.resumeReady(time_.frameCount, time_.time, time_.realTime);

    phase_ = FramePhase::Late;
    runList(kLateList, &Component::onLateFrame);

    phase_ = FramePhase::Destroy;
    runDestroyPhase();

    phase_ = FramePhase::EndOfFrame;
    // Gets the real duration, neither capped nor scaled by timeScale.
    audio_.update(realDelta);  // sounds placed where this frame left them, handed to the mixer
    endHooks_.invoke();
    phase_ = FramePhase::Idle;
}

void Engine::shutdown() {
    if (shutDown_) return;
    // Set first, so that a hook calling shutdown() or frame() during the teardown returns at once.
    shutDown_ = true;
    // Nobody listens to the teardown's scene traffic.
    scenes_->setEventListener(nullptr);
    tasks_.stopAll();
    scenes_->unloadAll();
    // Handles what the unloading hooks marked for destruction and frees the parked objects. The
    // second stopAll ends tasks that those hooks started.
    runDestroyPhase();
    tasks_.stopAll();
    // Runs while the services still exist, since the hooks may use them; the hooks are dropped
    // before the services are.
    endHooks_.invoke();
    stepHooks_.clear();
    endHooks_.clear();
    pauseHooks_.clear();
    // Dropping the map and the table first leaves serviceOrder_ as the engine's last hold on its
    // services. Popping from the back then releases A, B, C as C, B, A, and service() already
    // gives null meanwhile.
    services_.clear();
    serviceSlots_.clear();
    while (!serviceOrder_.empty()) serviceOrder_.pop_back();
}

// ----- finding -----

Entity* Engine::findWithTag(std::string_view tag) const {
    // The first match in record order wins; inactive entities are passed over.
    for (SceneRecord* record : scenes_->allRecords()) {
        for (const auto& e : record->entities()) {
            if (e->isAlive() && e->activeInHierarchy() && e->tag() == tag) return e.get();
        }
    }
    return nullptr;
}

std::vector<Entity*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<Entity*> out;
    for (SceneRecord* record : scenes_->allRecords()) {
        for (const auto& e : record->entities()) {
            if (e->isAlive() && e->activeInHierarchy() && e->tag() == tag) out.push_back(e.get());
        }
    }
    return out;
}

Entity* Engine::find(std::string_view nameOrPath) const {
    const auto slash = nameOrPath.find('/');
    // Without a slash, a name matches at any depth.
    if (slash == std::string_view::npos) {
        for (SceneRecord* record : scenes_->allRecords()) {
            for (const auto& e : record->entities()) {
                if (e->isAlive() && e->activeInHierarchy() && e->name() == nameOrPath) return e.get();
            }
        }
        return nullptr;
    }
    // "Canvas/HUD/Speed" splits into the root "Canvas" and the rest "HUD/Speed", which the root's
    // transform looks up. Several roots may share a name, so the search goes on when one of them
    // lacks the path or its match is inactive.
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (SceneRecord* record : scenes_->allRecords()) {
        for (Entity* root : record->rootEntities()) {
            if (root->name() != rootName) continue;
            if (Transform* t = root->transform().find(nameOrPath.substr(slash + 1)); t && t->entity().activeInHierarchy()) {
                return &t->entity();
            }
        }
    }
    return nullptr;
}

}  // namespace engine
