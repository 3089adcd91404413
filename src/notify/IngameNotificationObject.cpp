#include "notify/IngameNotificationObject.h"

#include <exception>
#include <string>

#include "notify/IngameNotifications.h"
#include "notify/Manager_Notifications.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

void IngameNotificationObject::onStart() { Initialize(); }

void IngameNotificationObject::Close() {
    IngameNotifications* queue = owner.get();
    if (!queue) {
        Manager_Notifications* manager = Manager_Notifications::instance();
        queue = manager ? manager->ingameNotifications() : nullptr;
    }
    // Only the pop-up on screen closes: a Close from a pop-up that already closed (a callback
    // that closed it, a second click in the same frame) must not take the next request away.
    if (!queue || !(queue->currentNotificationInstance == &entity())) return;
    queue->CloseCurrent();
}

void IngameNotificationObject::runCallback(const Callback& callback, const char* which) {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        engine::logError(std::string("The ") + which + " callback of the pop-up \"" + entity().name() + "\" failed: " + e.what(),
                         this);
    } catch (...) {
        engine::logError(std::string("The ") + which + " callback of the pop-up \"" + entity().name() + "\" failed", this);
    }
}

void OKIngameNotificationObject::Initialize() {
    if (ui::Button* ok = btOK.get()) ok->onClicked.add([this] { OK(); });
}

void YesNoIngameNotficationObject::Initialize() {
    ui::Button* no = btNo.get();
    ui::Button* yes = btYes.get();
    // The caller's callback replaces what the template's button does; Close comes after it, so a
    // request made inside the callback is queued behind this pop-up and shown by its close.
    if (no && noFunction) no->onClicked.set([this] { runCallback(noFunction, "No"); });
    if (yes && yesFunction) yes->onClicked.set([this] { runCallback(yesFunction, "Yes"); });
    if (no) no->onClicked.add([this] { Close(); });
    if (yes && yes != no) yes->onClicked.add([this] { Close(); });
}

void OKIngameNotificationObject::describe(engine::ComponentType<OKIngameNotificationObject>& type) {
    type.field("lbMessage", &OKIngameNotificationObject::lbMessage)
        .field("btOK", &OKIngameNotificationObject::btOK)
        .field("lbOK", &OKIngameNotificationObject::lbOK);
}

void YesNoIngameNotficationObject::describe(engine::ComponentType<YesNoIngameNotficationObject>& type) {
    type.field("lbTitle", &YesNoIngameNotficationObject::lbTitle)
        .field("titleAccent", &YesNoIngameNotficationObject::titleAccent)
        .field("lbMessage", &YesNoIngameNotficationObject::lbMessage)
        .field("btYes", &YesNoIngameNotficationObject::btYes)
        .field("lbYes", &YesNoIngameNotficationObject::lbYes)
        .field("btNo", &YesNoIngameNotficationObject::btNo)
        .field("lbNo", &YesNoIngameNotficationObject::lbNo);
}
