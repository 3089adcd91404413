#pragma once
// Decides which scenes are loaded: the menu at start-up, the game scene for a game and, once it
// is there, the playing world in a fixed sequence of frame-separated steps; zones and sub-zones
// as the car drives; and the progress of the current asynchronous load for the loading screens.

#include <vector>

#include "core/Companion.h"
#include "core/Event.h"
#include "core/Singleton.h"
#include "scenario/Config_ScenarioLoader.h"

class GUI_ScenarioLoader;
class InfoZone;
class ZoneLODsLoader;

class Manager_ScenarioLoader : public Singleton<Manager_ScenarioLoader> {
public:
    static void describe(engine::ComponentType<Manager_ScenarioLoader>& type);  ///< the fields scene files may set
    enum class GameMode { None = 0, Free = 1, Traffic = 2, Checkpoint = 3 };
    using Zones = Config_ScenarioLoader::Zones;

    GameMode currentGameMode = GameMode::None;
    int lastCheckpointActive = 0;  ///< kept across a trip to the workshop by the checkpoint run
    engine::Ref<ZoneLODsLoader> zoneLODsLoader;  ///< registered by the level-of-detail loader when it starts
    engine::Ref<GUI_ScenarioLoader> gui;         ///< the wait-panel screen, registered when created
    Zones lastZoneLoaded = Zones::None;          ///< zone of the last zone scene whose load finished
    bool isLoadingGameFromWorkshop = false;      ///< set by the workshop; cleared when the game is assembled
    bool isTrafficActivated = false;
    bool isCheckPointModeActivated = false;
    engine::Ref<InfoZone> lastInfoZone;          ///< zone information of the zone last started
    bool isAsyncLoadRunning = false;             ///< a tracked asynchronous load is in progress
    float loadingProgressValue = 0.0f;           ///< progress of that load, 0…1

    Event<> OnGameSceneLoaded;         ///< the game-elements sequence has ended
    Event<int> OnAsyncLoadSceneStart;  ///< a tracked load of this build index has started

    Config_ScenarioLoader* configuration() { return configuration_.get(*this); }

    /// Loads the menu scene in single mode, asynchronously (tracked) or with a plain load.
    void LoadMenuScene(bool asyncLoad);
    /// Starts a game: sets the mode flags (for modes 1-3), the mode, and loads the game scene.
    void LoadGame(GameMode gameMode);
    void LoadWorkshopScene();
    /// The spawn point of the zone information last started, or null.
    engine::Transform* GetCurrentSpawnPoint();
    /// Loads a zone additively (tracked, one frame later) unless it is loaded or on its way.
    void LoadZone(int sceneIndex);
    /// Unloads the zone one frame later; its level-of-detail stand-in shows from then on.
    void UnloadZone(int sceneIndex);
    /// Loads a sub-zone additively and asynchronously, untracked, unless it is loaded.
    void LoadSubzone(int sceneIndex);
    /// Unloads a sub-zone one frame later.
    void UnloadSubzone(int sceneIndex);
    /// One frame later, unloads every loaded scene but the active one.
    void UnloadAll();
    /// While a tracked load runs: shows the wait panel (time scale 0) until it is done.
    void CheckIfIsNecessaryEnablePanelWait();
    /// The first loaded scene with this build index, or an empty (not loaded) scene value.
    engine::Scene GetSceneFromIndex(int index) const;

    void onStart() override;
    void onSceneLoaded(int buildIndex) override;
    void onDestroy() override;

private:
    void LoadGameScene();
    engine::LoadOperationPtr LoadSceneAsync(int sceneIndex, engine::LoadMode loadMode);
    engine::FrameTask LoadingProgress();
    engine::FrameTask LoadGameElements();
    engine::FrameTask LoadZoneWithCoroutine(int sceneIndex);
    engine::FrameTask WaitOneFrameAndLoadZone(int sceneIndex);
    engine::FrameTask WaitOneFrameAndUnload(int sceneIndex);
    engine::FrameTask WaitOneFrameAndUnloadZone(int sceneIndex);
    engine::FrameTask WaitOneFrameAndUnloadAll();
    engine::FrameTask CheckWhenPanelWaitMustBeDisabled();

    Companion<Config_ScenarioLoader> configuration_;
    engine::LoadOperationPtr loadingOperation;
    engine::TaskHandle gameElements_;  ///< the game-elements sequence while it runs
    /// Zones whose load has been asked for and has not ended: a second request for one of them
    /// would build the zone twice over.
    std::vector<int> zoneLoadsInFlight_;
    bool zoneLoadInFlight(int sceneIndex) const;
};

DRIVESIM_ENUM_NAMES(Manager_ScenarioLoader::GameMode, None, Free, Traffic, Checkpoint);
