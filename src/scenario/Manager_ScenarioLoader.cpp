/*
 * Drives the game's scene changes: menu, workshop, game and the zones around the car. LoadGame
 * sets the mode flags and loads the game scene; its arrival in onSceneLoaded starts
 * LoadGameElements, which adds world, zone, car, traffic and checkpoints in turn and then raises
 * OnGameSceneLoaded. Loads made through LoadSceneAsync share one tracked operation, whose state
 * feeds the loading bars and the wait panel. Work that spans frames runs as tasks on this
 * component.
 */
#include "scenario/Manager_ScenarioLoader.h"

#include <algorithm>

#include "menus/GameMenuReferences.h"
#include "menus/Manager_GameMenu.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/traffic/TrafficSpawner.h"
#include "scenario/GUI_ScenarioLoader.h"
#include "scenario/GameSeed.h"
#include "scenario/InfoZone.h"
#include "scenario/ZoneLODsLoader.h"
#include "vehicle/Manager_CarLoader.h"
#include "workshop/Manager_Workshop.h"

using engine::LoadMode;

namespace {
/// The configuration's value, or the default when the companion is missing.
template <class F>
int indexOr(Config_ScenarioLoader* config, F field, int fallback) {
    // The fallbacks passed by the callers repeat the defaults in Config_ScenarioLoader, so a
    // change to a default there has to be made here as well.
    return config ? config->*field : fallback;
}
}  // namespace

void Manager_ScenarioLoader::onStart() { LoadMenuScene(true); }

void Manager_ScenarioLoader::onDestroy() {
    Singleton::onDestroy();
    stopAllTasks();
}

// ----- scenes of the game -----

void Manager_ScenarioLoader::LoadMenuScene(bool asyncLoad) {
    const int menu = indexOr(configuration(), &Config_ScenarioLoader::menuSceneIndex, 1);
    if (asyncLoad) {
        LoadSceneAsync(menu, LoadMode::Single);
    } else {
        engine().scenes().loadScene(menu, LoadMode::Single);
    }
    // Set as soon as the load is requested, not when the menu arrives. The traffic and checkpoint
    // flags keep their values until the next LoadGame.
    currentGameMode = GameMode::None;
}

// The flags have to be set before the scene is requested, because LoadGameElements reads them
// frames later to choose the zone, the traffic and the checkpoint scene.
void Manager_ScenarioLoader::LoadGame(GameMode gameMode) {
    switch (gameMode) {
        case GameMode::Free:
            isTrafficActivated = false;
            isCheckPointModeActivated = false;
            break;
        case GameMode::Traffic:
            isTrafficActivated = true;
            isCheckPointModeActivated = false;
            break;
        case GameMode::Checkpoint:
            isTrafficActivated = false;
            isCheckPointModeActivated = true;
            break;
        default: break;  // other values keep the flags of the previous game
    }
    currentGameMode = gameMode;
    LoadGameScene();
    // The pause menu leaves the global audio pause on when the player exits to the menu.
    engine().audio().setPaused(false);
}

void Manager_ScenarioLoader::LoadGameScene() {
    engine().scenes().loadScene(indexOr(configuration(), &Config_ScenarioLoader::gameSceneIndex, 2), LoadMode::Single);
}

void Manager_ScenarioLoader::LoadWorkshopScene() {
    engine().scenes().loadScene(indexOr(configuration(), &Config_ScenarioLoader::workshopSceneIndex, 3), LoadMode::Single);
}

engine::LoadOperationPtr Manager_ScenarioLoader::LoadSceneAsync(int sceneIndex, LoadMode loadMode) {
    // The newest request takes over the single tracked slot. While two loads overlap, the flag,
    // the progress value and the wait panel describe the later one. A request that yields no
    // operation empties the slot and raises no event.
    loadingOperation = engine().scenes().loadSceneAsync(sceneIndex, loadMode);
    if (loadingOperation) {
        // The task's first step runs at once, so listeners already read isAsyncLoadRunning.
        startTask(LoadingProgress());
        OnAsyncLoadSceneStart.raise(sceneIndex);
    }
    return loadingOperation;
}

engine::FrameTask Manager_ScenarioLoader::LoadingProgress() {
    // Every running copy follows the newest tracked operation.
    isAsyncLoadRunning = loadingOperation && !loadingOperation->isDone();
    // The pass that finds the load done clears the flag, still stores the final progress and
    // leaves after one more frame. If another load takes the slot during that frame, its own task
    // sets the flag again and this copy keeps running too. A load already done at the start skips
    // the loop and leaves the progress value as it was.
    while (isAsyncLoadRunning) {
        isAsyncLoadRunning = loadingOperation && !loadingOperation->isDone();
        loadingProgressValue = loadingOperation ? loadingOperation->progress() : 0.0f;
        co_await engine::nextFrame();
    }
}

void Manager_ScenarioLoader::onSceneLoaded(int buildIndex) {
    const int gameIndex = indexOr(configuration(), &Config_ScenarioLoader::gameSceneIndex, 2);
    // Other scenes that arrive while the game scene is still loaded match neither branch, so they
    // leave the running sequence alone.
    if (buildIndex == gameIndex) {
        gameElements_ = startTask(LoadGameElements());
    } else if (gameElements_.isRunning() && !GetSceneFromIndex(gameIndex).isLoaded()) {
        // The game scene was replaced before it was complete (the loading screen's back went to
        // the menu): the rest of the game has nowhere to go, and no game to announce.
        stopTask(gameElements_);
    }
}

// Builds the game in a fixed order, since later steps use earlier ones: the car is placed after
// its zone has loaded, and the traffic spawner is attached to the car. The handle kept by
// onSceneLoaded allows the sequence to be stopped at its waits.
engine::FrameTask Manager_ScenarioLoader::LoadGameElements() {
    co_await engine::nextFrame();

    // The persistent world scene.
    Config_ScenarioLoader* config = configuration();
    auto persistent = LoadSceneAsync(indexOr(config, &Config_ScenarioLoader::persistentSceneIndex, 4), LoadMode::Additive);
    if (persistent) {
        // Waits on its own operation, not on the tracked slot, which another load may take over.
        // The local variable holds the operation while the lambda uses the raw pointer.
        co_await engine::waitUntil([op = persistent.get()] { return op->isDone(); });
    } else {
        co_await engine::nextFrame();
    }
    co_await engine::nextFrame();

    // The starting zone.
    config = configuration();
    // A return from the workshop takes precedence over the mode. With the default indices, coming
    // back with Forest as the last zone gives 7, a checkpoint game gives 6, and a free or traffic
    // game gives 5 for City_A.
    int zoneIndex = -1;
    if (isLoadingGameFromWorkshop) {
        zoneIndex = config ? config->ZoneToSceneIndex(lastZoneLoaded) : -1;
    } else if (isCheckPointModeActivated) {
        zoneIndex = config ? config->ZoneToSceneIndex(Zones::City_B) : -1;
    } else {
        zoneIndex = config ? config->spawnZoneIndex() : -1;
    }
    // Continues at once if the zone is loaded, otherwise when its load task has ended.
    co_await LoadZoneWithCoroutine(zoneIndex);
    co_await engine::nextFrame();

    // The player car; failures are the car loader's to report.
    if (Manager_CarLoader* carLoader = Manager_CarLoader::instance()) {
        if (isLoadingGameFromWorkshop) {
            Manager_Workshop* workshop = Manager_Workshop::instance();
            // Coming from the workshop, the car goes to the position and rotation stored there;
            // without a workshop manager both are zero.
            carLoader->InstantiatePlayerCar(workshop ? workshop->carSpawnPoint2GamePosition : glm::vec3(0.0f),
                                            workshop ? workshop->carSpawnPoint2GameRotation : glm::vec3(0.0f));
        } else {
            carLoader->InstantiatePlayerCarAtStartPoint();
        }
    }
    co_await engine::nextFrame();

    // Traffic, or no traffic manager at all.
    Manager_GameMenu* gameMenu = Manager_GameMenu::instance();
    GameMenuReferences* references = gameMenu ? gameMenu->gameMenuReferences.get() : nullptr;
    if (isTrafficActivated) {
        if (references) {
            Manager_CarLoader* carLoader = Manager_CarLoader::instance();
            engine::Entity* car = carLoader ? carLoader->playerCar() : nullptr;
            auto spawner = engine().instantiate(references->trafficSpawner, nullptr);
            if (spawner) {
                engine::Entity* spawnerEntity = *spawner;
                if (car) spawnerEntity->transform().setParent(&car->transform());
                // Set after the parent, because the position is relative to it: zero puts the
                // spawner exactly on the car, and it then moves with the car.
                spawnerEntity->transform().setLocalPosition(glm::vec3(0.0f));
                if (auto* component = spawnerEntity->getComponent<traffic::TrafficSpawner>()) {
                    if (const GameSeed* gameSeed = engine().service<GameSeed>()) {
                        // The mixed seed has to be in place before initialize() runs. Without the
                        // service the component's own seed stays.
                        component->seed = static_cast<int>(gameSeed->mix(static_cast<std::uint32_t>(component->seed)));
                    }
                    component->initialize();
                }
            }
        }
        co_await engine::nextFrame();
    } else if (references && references->itsManager) {
        // Reached in free and checkpoint games, which run without traffic.
        engine().destroy(references->itsManager.get());
    }

    // The checkpoint run's scene: loaded directly, not tracked.
    if (isCheckPointModeActivated) {
        config = configuration();
        auto checkpoints = engine().scenes().loadSceneAsync(indexOr(config, &Config_ScenarioLoader::checkpointModeSceneIndex, 8),
                                                            LoadMode::Additive);
        if (checkpoints) co_await engine::waitUntil([op = checkpoints.get()] { return op->isDone(); });
        co_await engine::nextFrame();
    }

    // Raised before the workshop flag is cleared, so listeners can still tell a return from the
    // workshop from a new game.
    OnGameSceneLoaded.raise();
    isLoadingGameFromWorkshop = false;
}

// ----- zones -----

engine::Scene Manager_ScenarioLoader::GetSceneFromIndex(int index) const {
    for (const engine::Scene& scene : engine().scenes().loadedScenes()) {
        if (scene.buildIndex() == index) return scene;
    }
    // Callers test isLoaded() on the result, so an index that matches no loaded scene comes back
    // as an empty Scene.
    return {};
}

engine::Transform* Manager_ScenarioLoader::GetCurrentSpawnPoint() {
    InfoZone* info = lastInfoZone.get();
    // Null until a zone's InfoZone has registered, or when that zone found no spawn point.
    return info ? info->spawnPoint.get() : nullptr;
}

bool Manager_ScenarioLoader::zoneLoadInFlight(int sceneIndex) const {
    return std::find(zoneLoadsInFlight_.begin(), zoneLoadsInFlight_.end(), sceneIndex) != zoneLoadsInFlight_.end();
}

void Manager_ScenarioLoader::LoadZone(int sceneIndex) {
    // Both tests are needed: a scene that is still loading is not yet loaded, so without the
    // in-flight mark a second call would request it again.
    if (!GetSceneFromIndex(sceneIndex).isLoaded() && !zoneLoadInFlight(sceneIndex)) startTask(WaitOneFrameAndLoadZone(sceneIndex));
}

// The awaitable form of LoadZone. If someone else's load of the zone is under way, it waits for
// that mark to go instead of starting another.
engine::FrameTask Manager_ScenarioLoader::LoadZoneWithCoroutine(int sceneIndex) {
    if (GetSceneFromIndex(sceneIndex).isLoaded()) co_return;
    if (zoneLoadInFlight(sceneIndex)) {
        co_await engine::waitUntil([this, sceneIndex] { return !zoneLoadInFlight(sceneIndex); });
    } else {
        co_await startTask(WaitOneFrameAndLoadZone(sceneIndex));
    }
}

engine::FrameTask Manager_ScenarioLoader::WaitOneFrameAndLoadZone(int sceneIndex) {
    // Marked from the request until the task ends, however it ends.
    struct InFlight {
        engine::Ref<Manager_ScenarioLoader> loader;
        int index;
        // The destructor also runs when the task is stopped at a wait, so a cancelled load cannot
        // block later requests for the zone. The loader is held by reference because it may
        // already be gone by then.
        ~InFlight() {
            if (Manager_ScenarioLoader* self = loader.get()) std::erase(self->zoneLoadsInFlight_, index);
        }
    };
    // Marked before the request, since LoadSceneAsync raises an event at once and a listener may
    // ask for the same zone.
    zoneLoadsInFlight_.push_back(sceneIndex);
    const InFlight inFlight{this, sceneIndex};
    auto operation = LoadSceneAsync(sceneIndex, LoadMode::Additive);
    if (operation) co_await engine::waitUntil([op = operation.get()] { return op->isDone(); });
    Config_ScenarioLoader* config = configuration();
    // Recorded for the workshop, whose return reloads this zone. With the default indices 6
    // becomes City_B, and an index that belongs to no zone becomes None.
    lastZoneLoaded = config ? config->SceneIndexToZone(sceneIndex) : Zones::None;
    co_await engine::nextFrame();
    // Told one frame after the load, while the in-flight mark is still set.
    if (ZoneLODsLoader* lods = zoneLODsLoader.get()) lods->OnZoneLoaded(sceneIndex);
}

void Manager_ScenarioLoader::UnloadZone(int sceneIndex) {
    // The zone's stand-in shows when the zone goes, not a frame before over the zone itself.
    startTask(WaitOneFrameAndUnloadZone(sceneIndex));
}

engine::FrameTask Manager_ScenarioLoader::WaitOneFrameAndUnloadZone(int sceneIndex) {
    co_await engine::nextFrame();
    engine().scenes().unloadScene(sceneIndex);
    if (ZoneLODsLoader* lods = zoneLODsLoader.get()) lods->OnZoneUnloaded(sceneIndex);
}

void Manager_ScenarioLoader::LoadSubzone(int sceneIndex) {
    // Goes straight to the engine, so subzones leave the tracked progress, the start event and
    // lastZoneLoaded untouched.
    if (!GetSceneFromIndex(sceneIndex).isLoaded()) engine().scenes().loadSceneAsync(sceneIndex, LoadMode::Additive);
}

void Manager_ScenarioLoader::UnloadSubzone(int sceneIndex) { startTask(WaitOneFrameAndUnload(sceneIndex)); }

engine::FrameTask Manager_ScenarioLoader::WaitOneFrameAndUnload(int sceneIndex) {
    co_await engine::nextFrame();
    engine().scenes().unloadScene(sceneIndex);
}

void Manager_ScenarioLoader::UnloadAll() { startTask(WaitOneFrameAndUnloadAll()); }

engine::FrameTask Manager_ScenarioLoader::WaitOneFrameAndUnloadAll() {
    co_await engine::nextFrame();
    // Read after the wait, so the scene that is spared is the one active at the time of unloading.
    const engine::Scene active = engine().scenes().activeScene();
    for (const engine::Scene& scene : engine().scenes().loadedScenes()) {
        if (!(scene == active)) engine().scenes().unloadScene(scene.buildIndex());
    }
    // One call with -1 in place of a scene index covers the whole unload.
    if (ZoneLODsLoader* lods = zoneLODsLoader.get()) lods->OnZoneUnloaded(-1);
}

void Manager_ScenarioLoader::CheckIfIsNecessaryEnablePanelWait() {
    // With no tracked load running there is nothing to wait for, and the panel would stop the game
    // for no reason.
    if (!isAsyncLoadRunning) return;
    if (GUI_ScenarioLoader* screen = gui.get()) screen->SetActiveWaitPanel(true);
    startTask(CheckWhenPanelWaitMustBeDisabled());
}

engine::FrameTask Manager_ScenarioLoader::CheckWhenPanelWaitMustBeDisabled() {
    if (!loadingOperation || loadingOperation->isDone()) {
        if (GUI_ScenarioLoader* screen = gui.get()) screen->SetActiveWaitPanel(false);
        co_return;
    }
    // Counts in frames, not in game time, which the panel has stopped. The result is read before
    // the wait, so the panel stays up one frame past the end of the load. It follows the tracked
    // slot, so a newer load keeps the panel up as well.
    for (;;) {
        const bool done = !loadingOperation || loadingOperation->isDone();
        co_await engine::nextFrame();
        if (done) {
            if (GUI_ScenarioLoader* screen = gui.get()) screen->SetActiveWaitPanel(false);
            co_return;
        }
    }
}

void Manager_ScenarioLoader::describe(engine::ComponentType<Manager_ScenarioLoader>& type) {
    type.field("lastZoneLoaded", &Manager_ScenarioLoader::lastZoneLoaded);
}
