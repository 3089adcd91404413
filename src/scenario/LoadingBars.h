#pragma once
// Loading bars: a sprite that fills with the progress of the scenario loader's tracked load.
//
// AsyncLoadSceneProgressBar follows the tracked load of one configured scene and may remove
// itself when that load ends; Load2GameProgressBar follows the persistent world scene's load and
// is removed when the game scene is announced. `loading` offers a way back to the menu.

#include "platform/engine/Component.h"
#include "platform/engine/FrameTask.h"

namespace ui {
class Sprite;
}

class AsyncLoadSceneProgressBar : public engine::Component {
public:
    static void describe(engine::ComponentType<AsyncLoadSceneProgressBar>& type);  ///< the fields scene files may set
    std::string scene;        ///< the scene's name, for people reading the file; not read at run time
    int sceneIndex = -1;      ///< build index whose tracked load this bar shows; −1: none assigned
    bool autoDestroyOnLoad = false;  ///< destroy the bar's object when its load has ended
    engine::Ref<ui::Sprite> progressBar;  ///< found when created

    void onCreate() override;
    void onDestroy() override;
    void SetProgress(float progress);
    void OnLoadFinished();

private:
    void OnAsyncLoadSceneStart(int levelIndex);
    engine::FrameTask LoadProgress();
    int subscription_ = 0;
};

class Load2GameProgressBar : public engine::Component {
public:
    static constexpr int sceneIndex = 4;  ///< the persistent world scene
    engine::Ref<ui::Sprite> progressBar;

    void onCreate() override;
    void onDestroy() override;
    void SetProgress(float progress);
    void OnLoadFinished();

private:
    void OnAsyncLoadSceneStart(int levelIndex);
    engine::FrameTask LoadProgress();
    int startSubscription_ = 0;
    int loadedSubscription_ = 0;
};

/// The loading screen's back action: the menu scene, and the publisher's advert. The screen puts
/// it on the back key when it starts; once the screen is gone the handler does nothing.
class loading : public engine::Component {
public:
    void Back();
    void onStart() override;
};
