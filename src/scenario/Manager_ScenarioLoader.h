#pragma once
// Decides which scenes are loaded: the menu at start-up, the game scene for a game, and tracks the
// progress of the current asynchronous load for the loading screens.

#include "core/Companion.h"
#include "core/Event.h"
#include "core/Singleton.h"
#include "scenario/Config_ScenarioLoader.h"

class Manager_ScenarioLoader : public Singleton<Manager_ScenarioLoader> {
public:
    enum class GameMode { None = 0, Free = 1, Traffic = 2, Checkpoint = 3 };
    using Zones = Config_ScenarioLoader::Zones;

    GameMode currentGameMode = GameMode::None;
    int lastCheckpointActive = 0;  ///< kept across a trip to the workshop by the checkpoint run
    Zones lastZoneLoaded = Zones::None;
    bool isLoadingGameFromWorkshop = false;
    bool isTrafficActivated = false;
    bool isCheckPointModeActivated = false;
    bool isAsyncLoadRunning = false;   ///< a tracked asynchronous load is in progress
    float loadingProgressValue = 0.0f; ///< progress of that load, 0…1

    Event<> OnGameSceneLoaded;
    Event<int> OnAsyncLoadSceneStart;  ///< the build index being loaded

    Config_ScenarioLoader* configuration() { return configuration_.get(*this); }

    /// Loads the menu scene in single mode, asynchronously (tracked) or with a plain load.
    void LoadMenuScene(bool asyncLoad);
    /// Starts a game: sets the mode flags (for modes 1-3), the mode, and loads the game scene.
    void LoadGame(GameMode gameMode);
    void LoadWorkshopScene();
    /// The first loaded scene with this build index, or an empty (not loaded) scene value.
    engine::Scene GetSceneFromIndex(int index) const;

    void onStart() override;
    void onDestroy() override;

private:
    engine::LoadOperationPtr LoadSceneAsync(int sceneIndex, engine::LoadMode loadMode);
    engine::FrameTask LoadingProgress();

    Companion<Config_ScenarioLoader> configuration_;
    engine::LoadOperationPtr loadingOperation;
};

template <>
struct engine::EnumNames<Manager_ScenarioLoader::GameMode> {
    static constexpr std::pair<const char*, Manager_ScenarioLoader::GameMode> values[] = {
        {"None", Manager_ScenarioLoader::GameMode::None},
        {"Free", Manager_ScenarioLoader::GameMode::Free},
        {"Traffic", Manager_ScenarioLoader::GameMode::Traffic},
        {"Checkpoint", Manager_ScenarioLoader::GameMode::Checkpoint},
    };
};
