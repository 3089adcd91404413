/*
 * Fills sprites from the progress that the scenario loader publishes, and takes the loading screen
 * back to the menu. Both bars subscribe to the loader's start event when created; an event for
 * their own scene index starts a task that copies the progress once a frame. They unsubscribe when
 * destroyed, because the handlers hold a raw pointer to the bar.
 */
#include "scenario/LoadingBars.h"

#include "notify/AndroidBackButton.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Sprite.h"
#include "publisher/MyADManager.h"
#include "scenario/Manager_ScenarioLoader.h"

// ----- AsyncLoadSceneProgressBar -----

void AsyncLoadSceneProgressBar::onCreate() {
    progressBar = entity().getComponentInChildren<ui::Sprite>(true);
    // A bar with no scene assigned never subscribes, so its subscription stays 0 and onDestroy has
    // nothing to undo.
    if (sceneIndex == -1) {
        engine::logWarning("Barra de progreso de carga asincrona de escena sin escena asignada", this);
        return;
    }
    // The bar needs the scenario loader; it is there for the whole run.
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) {
        subscription_ = loader->OnAsyncLoadSceneStart.subscribe([this](int index) { OnAsyncLoadSceneStart(index); });
    }
}

void AsyncLoadSceneProgressBar::onDestroy() {
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    if (loader && subscription_) loader->OnAsyncLoadSceneStart.unsubscribe(subscription_);
    subscription_ = 0;
}

// The loader raises this for each tracked load, so loads of other scenes are filtered out by
// index.
void AsyncLoadSceneProgressBar::OnAsyncLoadSceneStart(int levelIndex) {
    if (levelIndex == sceneIndex) startTask(LoadProgress());
}

void AsyncLoadSceneProgressBar::SetProgress(float progress) {
    if (ui::Sprite* sprite = progressBar.get()) sprite->setFillAmount(progress);
}

// The running flag is read before the frame wait and acted on after it. The pass that finds the
// load ended therefore still writes the last progress, and the bar shows it for a frame before it
// finishes.
engine::FrameTask AsyncLoadSceneProgressBar::LoadProgress() {
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    bool running = loader && loader->isAsyncLoadRunning;
    if (!running) {
        OnLoadFinished();
        co_return;
    }
    for (;;) {
        // The loader is looked up again after each wait, since it may have gone meanwhile; a
        // missing loader counts as an ended load.
        loader = Manager_ScenarioLoader::instance();
        running = loader && loader->isAsyncLoadRunning;
        if (loader) SetProgress(loader->loadingProgressValue);
        co_await engine::nextFrame();
        if (!running) {
            OnLoadFinished();
            co_return;
        }
    }
}

void AsyncLoadSceneProgressBar::OnLoadFinished() {
    if (autoDestroyOnLoad) engine().destroy(&entity());
}

// ----- Load2GameProgressBar -----

void Load2GameProgressBar::onCreate() {
    progressBar = entity().getComponentInChildren<ui::Sprite>(true);
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    if (!loader) return;
    startSubscription_ = loader->OnAsyncLoadSceneStart.subscribe([this](int index) { OnAsyncLoadSceneStart(index); });
    // This bar's removal hangs on the game scene's announcement, not on the end of its own load,
    // which comes earlier in the loader's sequence.
    loadedSubscription_ = loader->OnGameSceneLoaded.subscribe([this] { OnLoadFinished(); });
}

void Load2GameProgressBar::onDestroy() {
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    if (!loader) return;
    if (startSubscription_) loader->OnAsyncLoadSceneStart.unsubscribe(startSubscription_);
    if (loadedSubscription_) loader->OnGameSceneLoaded.unsubscribe(loadedSubscription_);
    startSubscription_ = loadedSubscription_ = 0;
}

void Load2GameProgressBar::OnAsyncLoadSceneStart(int levelIndex) {
    if (levelIndex == sceneIndex) startTask(LoadProgress());
}

void Load2GameProgressBar::SetProgress(float progress) {
    if (ui::Sprite* sprite = progressBar.get()) sprite->setFillAmount(progress);
}

// The same sampling order as in the other bar, but the end of the load just ends the task and
// leaves the object in place.
engine::FrameTask Load2GameProgressBar::LoadProgress() {
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    if (!loader || !loader->isAsyncLoadRunning) co_return;
    for (;;) {
        loader = Manager_ScenarioLoader::instance();
        const bool running = loader && loader->isAsyncLoadRunning;
        if (loader) SetProgress(loader->loadingProgressValue);
        co_await engine::nextFrame();
        if (!running) co_return;  // it stays at its last fill until the game scene is announced
    }
}

void Load2GameProgressBar::OnLoadFinished() { engine().destroy(&entity()); }

// ----- loading -----

void loading::onStart() {
    // The handler captures an engine reference instead of a raw pointer because it can outlive the
    // screen.
    AndroidBackButton::RegisterAndroidBackButtonAction([screen = engine::Ref<loading>(this)] {
        if (loading* l = screen.get()) l->Back();
    });
}

void loading::Back() {
    // Loads the menu directly, not through the scenario loader, so this call raises no start event
    // and moves no bar.
    engine().scenes().loadScene("Menu", engine::LoadMode::Single);
    MyADManager::Instance()->ShowAd108();
}

void AsyncLoadSceneProgressBar::describe(engine::ComponentType<AsyncLoadSceneProgressBar>& type) {
    type.field("scene", &AsyncLoadSceneProgressBar::scene)
        .field("sceneIndex", &AsyncLoadSceneProgressBar::sceneIndex)
        .field("autoDestroyOnLoad", &AsyncLoadSceneProgressBar::autoDestroyOnLoad);
}
