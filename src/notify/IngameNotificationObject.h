#pragma once
// The component on the root of each pop-up template: it holds the pop-up's labels and buttons
// and, when the pop-up starts, wires the buttons so that a click runs the caller's callback and
// then closes the pop-up (which shows the next one of the queue).
//
// A callback that throws is caught here and logged as an error; the pop-up still closes, so one
// faulty caller never leaves the queue stuck behind a pop-up that cannot be dismissed.

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

class IngameNotifications;

class IngameNotificationObject : public engine::Component {
public:
    using Callback = std::function<void()>;

    /// The start hook: wires the buttons (Initialize).
    void onStart() override;
    /// Wires the buttons; runs when the pop-up starts, after the request put its texts on it.
    virtual void Initialize() = 0;
    /// Finishes the pop-up: the queue drops its request, destroys it and shows the next one. Only
    /// the pop-up on screen closes; a second click on a pop-up already closing does nothing.
    void Close();

    /// The queue that showed this pop-up (set when it is shown); without one, the notifications
    /// manager's.
    engine::Ref<IngameNotifications> owner;

protected:
    /// Runs a caller's callback; a throw is logged as an error (naming `which` button) and stops there.
    void runCallback(const Callback& callback, const char* which);
};

class OKIngameNotificationObject final : public IngameNotificationObject {
public:
    static void describe(engine::ComponentType<OKIngameNotificationObject>& type);  ///< the three references
    engine::Ref<ui::Label> lbMessage;
    engine::Ref<ui::Button> btOK;
    engine::Ref<ui::Label> lbOK;  ///< the OK button's text

    void Initialize() override;
    /// The OK button's handler.
    void OK() { Close(); }
};

class YesNoIngameNotficationObject final : public IngameNotificationObject {
public:
    static void describe(engine::ComponentType<YesNoIngameNotficationObject>& type);  ///< the six references
    engine::Ref<ui::Label> lbTitle;
    /// The rule under the title; hidden with an empty title (the exit question has none), so
    /// no accent stands alone over the message. Optional.
    engine::Ref<engine::Entity> titleAccent;
    engine::Ref<ui::Label> lbMessage;
    engine::Ref<ui::Button> btYes;
    engine::Ref<ui::Label> lbYes;
    engine::Ref<ui::Button> btNo;
    engine::Ref<ui::Label> lbNo;
    Callback yesFunction;  ///< handed over by the request; none keeps the template's click list
    Callback noFunction;

    void Initialize() override;
};
