/*
 * Turns a queued request into a pop-up on screen and takes it away again. Create makes the
 * template under the UI root, then calls the subclass's Initialize, which checks the component and
 * its buttons before filling in texts and callbacks. A failed check destroys the new pop-up at
 * once and returns false. The request keeps its own texts and callbacks throughout, so Create can
 * run again for the same request.
 */
#include "notify/IngameNotificationRequest.h"

#include "notify/IngameNotificationObject.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"

namespace {

// Labels are optional: a reference that yields none is skipped, while missing buttons reject the
// pop-up.
void setText(const engine::Ref<ui::Label>& label, std::string_view text) {
    if (ui::Label* l = label.get()) l->setText(text);
}

/// The pop-up component of kind T on a made pop-up's root, or null with an error naming what is
/// missing (a pop-up without its buttons could never be closed).
template <class T>
T* popupComponent(engine::Entity* instance, const char* kind, bool hasButtons(const T&)) {
    if (!instance || !instance->isAlive()) return nullptr;
    T* object = instance->getComponent<T>();
    if (!object) {
        engine::logError(std::string("The pop-up \"") + instance->name() + "\" has no " + kind +
                             " on its root; the request is dropped",
                         instance);
        return nullptr;
    }
    if (!hasButtons(*object)) {
        engine::logError(std::string("The ") + kind + " of the pop-up \"" + instance->name() +
                             "\" lacks its button references; the request is dropped",
                         instance);
        return nullptr;
    }
    return object;
}

}  // namespace

bool IngameNotificationRequest::Create(engine::Entity*& created, ui::UiRoot& uiRoot) {
    // Cleared first, so the caller holds no stale pointer on either failure path.
    created = nullptr;
    auto made = uiRoot.addChild(notificationPrefab);
    if (!made) {
        engine::logError("The pop-up template \"" + notificationPrefab.path + "\" could not be made: " + made.error().message);
        return false;
    }
    notificationInstance = *made;
    created = *made;
    if (Initialize(created)) return true;
    // Not a pop-up of this kind: take it away again, or it would sit on screen with nothing to
    // close it while the queue went on to the next request.
    if (engine::Entity* instance = notificationInstance.get()) instance->engine().destroyNow(instance);
    notificationInstance = nullptr;
    created = nullptr;
    return false;
}

// Does no harm when the pop-up has already gone with its scene: the reference then yields null and
// is only reset.
void IngameNotificationRequest::Dispose() {
    if (engine::Entity* instance = notificationInstance.get()) instance->engine().destroyNow(instance);
    notificationInstance = nullptr;
}

bool OKIngameNotificationRequest::Initialize(engine::Entity* instance) {
    auto* object = popupComponent<OKIngameNotificationObject>(instance, "OKIngameNotificationObject",
                                                              [](const OKIngameNotificationObject& o) { return static_cast<bool>(o.btOK); });
    if (!object) return false;
    setText(object->lbMessage, message);
    setText(object->lbOK, okMessage);
    return true;
}

bool YesNoIngameNotificationRequest::Initialize(engine::Entity* instance) {
    auto* object = popupComponent<YesNoIngameNotficationObject>(
        instance, "YesNoIngameNotficationObject",
        [](const YesNoIngameNotficationObject& o) { return static_cast<bool>(o.btYes) && static_cast<bool>(o.btNo); });
    if (!object) return false;
    setText(object->lbTitle, title);
    if (engine::Entity* accent = object->titleAccent.get()) accent->setActive(!title.empty());
    setText(object->lbMessage, message);
    // An absent text keeps the template's wording, whereas an empty string is still passed on to
    // the label.
    if (yesText) setText(object->lbYes, *yesText);
    if (noText) setText(object->lbNo, *noText);
    // Copied rather than moved, because the request may have to make its pop-up again after a
    // scene load. They must be in place before the pop-up starts, since its button wiring looks at
    // them then.
    object->yesFunction = yesFunction;
    object->noFunction = noFunction;
    return true;
}
