#include "scenario/Manager_ScenarioLoader.h"

void Manager_ScenarioLoader::onStart() { LoadMenuScene(true); }

void Manager_ScenarioLoader::onDestroy() {
    Singleton::onDestroy();
    stopAllTasks();
}

void Manager_ScenarioLoader::LoadMenuScene(bool asyncLoad) {
    Config_ScenarioLoader* config = configuration();
    const int menu = config ? config->menuSceneIndex : 1;
    if (asyncLoad) {
        LoadSceneAsync(menu, engine::LoadMode::Single);
    } else {
        engine().scenes().loadScene(menu, engine::LoadMode::Single);
    }
    currentGameMode = GameMode::None;
}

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
        default: break;
    }
    currentGameMode = gameMode;
    Config_ScenarioLoader* config = configuration();
    engine().scenes().loadScene(config ? config->gameSceneIndex : 2, engine::LoadMode::Single);
    // The pause menu leaves the global audio pause on when the player exits to the menu.
    engine().audio().setPaused(false);
}

void Manager_ScenarioLoader::LoadWorkshopScene() {
    Config_ScenarioLoader* config = configuration();
    engine().scenes().loadScene(config ? config->workshopSceneIndex : 3, engine::LoadMode::Single);
}

engine::LoadOperationPtr Manager_ScenarioLoader::LoadSceneAsync(int sceneIndex, engine::LoadMode loadMode) {
    loadingOperation = engine().scenes().loadSceneAsync(sceneIndex, loadMode);
    if (loadingOperation) {
        startTask(LoadingProgress());
        OnAsyncLoadSceneStart.raise(sceneIndex);
    }
    return loadingOperation;
}

engine::FrameTask Manager_ScenarioLoader::LoadingProgress() {
    // Every running copy follows the newest tracked operation.
    isAsyncLoadRunning = loadingOperation && !loadingOperation->isDone();
    while (isAsyncLoadRunning) {
        isAsyncLoadRunning = loadingOperation && !loadingOperation->isDone();
        loadingProgressValue = loadingOperation ? loadingOperation->progress() : 0.0f;
        co_await engine::nextFrame();
    }
}

engine::Scene Manager_ScenarioLoader::GetSceneFromIndex(int index) const {
    for (const engine::Scene& scene : engine().scenes().loadedScenes()) {
        if (scene.buildIndex() == index) return scene;
    }
    return {};
}
