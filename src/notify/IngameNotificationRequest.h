#pragma once
// One queued in-game pop-up: the template to create it from and the texts (and, for yes/no
// pop-ups, the callbacks) to put on it. The queue owns its requests; a request stays at the head
// while its pop-up is on screen, so a pop-up lost with its scene is created again in the next one.

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Entity.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/Object.h"

namespace ui {
class UiRoot;
}

class IngameNotificationRequest {
public:
    /// A button's callback: what the caller wants done on a click, before the pop-up closes.
    using Callback = std::function<void()>;

    explicit IngameNotificationRequest(engine::TemplateRef prefab) : notificationPrefab(std::move(prefab)) {}
    virtual ~IngameNotificationRequest() = default;
    IngameNotificationRequest(const IngameNotificationRequest&) = delete;
    IngameNotificationRequest& operator=(const IngameNotificationRequest&) = delete;

    engine::TemplateRef notificationPrefab;            ///< the pop-up to create
    engine::Ref<engine::Entity> notificationInstance;  ///< the pop-up made from it; absent until made

    /// Creates the pop-up under `uiRoot` and puts the request's texts on it. True when it is on
    /// screen; false when the template cannot be made or is not a pop-up of this kind (whatever
    /// was made is destroyed again, so nothing half-wired stays on screen).
    virtual bool Create(engine::Entity*& created, ui::UiRoot& uiRoot);
    /// Puts the texts (and callbacks) on a freshly made pop-up; false when it is absent or its
    /// root lacks the pop-up component of this kind or the component's buttons.
    virtual bool Initialize(engine::Entity* notificationInstance) = 0;
    /// Destroys the pop-up (now: the next one may be made in the same call).
    virtual void Dispose();
};

class OKIngameNotificationRequest final : public IngameNotificationRequest {
public:
    OKIngameNotificationRequest(std::string messageText, std::string okText, engine::TemplateRef prefab)
        : IngameNotificationRequest(std::move(prefab)), message(std::move(messageText)), okMessage(std::move(okText)) {}

    std::string message;
    std::string okMessage;

    bool Initialize(engine::Entity* notificationInstance) override;
};

/// The windowed and the full-screen yes/no pop-ups: the same request on different templates.
class YesNoIngameNotificationRequest final : public IngameNotificationRequest {
public:
    YesNoIngameNotificationRequest(engine::TemplateRef prefab, std::string titleText, std::string messageText,
                                   std::optional<std::string> noButtonText, std::optional<std::string> yesButtonText,
                                   Callback noCallback, Callback yesCallback)
        : IngameNotificationRequest(std::move(prefab)),
          title(std::move(titleText)),
          message(std::move(messageText)),
          yesText(std::move(yesButtonText)),
          noText(std::move(noButtonText)),
          yesFunction(std::move(yesCallback)),
          noFunction(std::move(noCallback)) {}

    std::string title;
    std::string message;
    std::optional<std::string> yesText;  ///< none keeps the template's button text
    std::optional<std::string> noText;   ///< none keeps the template's button text
    Callback yesFunction;                ///< none: the button only does what the template has it do, then closes
    Callback noFunction;

    bool Initialize(engine::Entity* notificationInstance) override;
};
