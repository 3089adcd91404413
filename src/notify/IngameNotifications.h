#pragma once
// The in-game pop-up queue, on the persistent manager object. Requests are shown one at a time,
// in the order they were made, as children of the scene's UI root (the first active one). The
// request on screen stays at the head of the queue until its pop-up closes; a pop-up destroyed
// with its scene is therefore made again under the next scene's root, one frame after that scene
// has loaded. Main thread only.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "notify/IngameNotificationRequest.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/Object.h"

namespace ui {
class UiRoot;
}

class IngameNotifications : public engine::Component {
public:
    using Callback = IngameNotificationRequest::Callback;

    static void describe(engine::ComponentType<IngameNotifications>& type);  ///< the three templates
    engine::TemplateRef notificationOKPrefab;               ///< the OK pop-up; set in the scene
    engine::TemplateRef notificationYesNoPrefab;            ///< the windowed yes/no pop-up; set in the scene
    engine::TemplateRef notificationFullScreenYesNoPrefab;  ///< the full-screen yes/no pop-up; set in the scene
    engine::Ref<engine::Entity> currentNotificationInstance;  ///< the pop-up on screen, or absent

    /// Queue a pop-up; it shows at once when none is on screen and there is a UI root. Texts
    /// come already localised; a none button text keeps the template's.
    void RequestOKIngameNotification(std::string message, std::string okMessage);
    void RequestYesNoIngameNotification(std::string title, std::string message, std::optional<std::string> noMessage,
                                        std::optional<std::string> yesMessage, Callback noCallback, Callback yesCallback);
    void RequestFullScreenYesNoIngameNotification(std::string title, std::string message, std::optional<std::string> noMessage,
                                                  std::optional<std::string> yesMessage, Callback noCallback,
                                                  Callback yesCallback);

    /// Shows the head of the queue under the UI root; requests whose pop-up cannot be made are
    /// dropped on the way. Without a root nothing happens and the queue waits.
    void ShowNext();
    /// Drops the head (its pop-up is destroyed) and shows the next one. Nothing without a pop-up
    /// on screen.
    void CloseCurrent();

    /// The cached UI root while it lives, else the engine's first active root (cached), else null.
    ui::UiRoot* uiRoot();

    /// A scene has loaded: one frame later, the head is shown again if its pop-up went with the
    /// old scene.
    void onSceneLoaded(int buildIndex) override;

    /// Requests waiting, the one on screen included.
    std::size_t pendingCount() const { return pendingNotifications.size(); }
    /// The request on screen (the head while its pop-up lives), or null.
    const IngameNotificationRequest* currentRequest() const;

private:
    void Enqueue(std::unique_ptr<IngameNotificationRequest> request);
    bool IsShowing() const { return static_cast<bool>(currentNotificationInstance); }
    engine::FrameTask ShowNextAfterAFrame();

    std::deque<std::unique_ptr<IngameNotificationRequest>> pendingNotifications;
    engine::Ref<ui::UiRoot> uiRoot_;
    bool inShowNext_ = false;  ///< a pop-up being made that requests another does not make the head twice
};
