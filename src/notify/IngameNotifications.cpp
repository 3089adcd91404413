/*
 * Shows queued pop-ups one at a time, in the order they were requested. Each request function
 * wraps its arguments in a request object and hands it to Enqueue, which shows it at once if the
 * screen is free. The head of the queue is the request on screen and leaves it only in
 * CloseCurrent, or in ShowNext when its pop-up cannot be made. A scene load triggers another
 * ShowNext a frame later, which brings back a head whose pop-up was lost.
 */
#include "notify/IngameNotifications.h"

#include "notify/IngameNotificationObject.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiRoot.h"

void IngameNotifications::RequestOKIngameNotification(std::string message, std::string okMessage) {
    Enqueue(std::make_unique<OKIngameNotificationRequest>(std::move(message), std::move(okMessage), notificationOKPrefab));
}

// The No text and callback come before the Yes ones, here and in the request's constructor;
// swapping two of the same type would still compile.
void IngameNotifications::RequestYesNoIngameNotification(std::string title, std::string message,
                                                         std::optional<std::string> noMessage,
                                                         std::optional<std::string> yesMessage, Callback noCallback,
                                                         Callback yesCallback) {
    Enqueue(std::make_unique<YesNoIngameNotificationRequest>(notificationYesNoPrefab, std::move(title), std::move(message),
                                                             std::move(noMessage), std::move(yesMessage),
                                                             std::move(noCallback), std::move(yesCallback)));
}

void IngameNotifications::RequestFullScreenYesNoIngameNotification(std::string title, std::string message,
                                                                   std::optional<std::string> noMessage,
                                                                   std::optional<std::string> yesMessage,
                                                                   Callback noCallback, Callback yesCallback) {
    Enqueue(std::make_unique<YesNoIngameNotificationRequest>(notificationFullScreenYesNoPrefab, std::move(title),
                                                             std::move(message), std::move(noMessage), std::move(yesMessage),
                                                             std::move(noCallback), std::move(yesCallback)));
}

void IngameNotifications::Enqueue(std::unique_ptr<IngameNotificationRequest> request) {
    pendingNotifications.push_back(std::move(request));
    if (!IsShowing()) ShowNext();
}

ui::UiRoot* IngameNotifications::uiRoot() {
    // Looked up again once the cached root is gone, for example after a scene change.
    if (ui::UiRoot* cached = uiRoot_.get()) return cached;
    // Not an overlay (the consent screen, an ad card): a pop-up under one would go when it goes.
    uiRoot_ = ui::UiRoot::hostRoot(engine());
    return uiRoot_.get();
}

void IngameNotifications::ShowNext() {
    // Making a pop-up runs its components' creation hooks; one of them requesting another pop-up
    // must not make the head a second time.
    if (inShowNext_) return;
    ui::UiRoot* root = uiRoot();
    if (!root) return;  // the queue waits for the next request or the next scene
    inShowNext_ = true;
    // Runs until one pop-up is made or the queue is empty. With a broken request A ahead of a good
    // B, A is dropped, B is shown, and B stays at the front.
    while (!pendingNotifications.empty()) {
        IngameNotificationRequest& head = *pendingNotifications.front();
        engine::Entity* created = nullptr;
        if (head.Create(created, *root)) {
            currentNotificationInstance = created;
            // Tells the pop-up which queue to close through, so it need not ask the notifications
            // manager.
            if (auto* object = created->getComponent<IngameNotificationObject>()) object->owner = this;
            break;
        }
        pendingNotifications.pop_front();  // not a pop-up of its kind: dropped (Create logged why)
    }
    inShowNext_ = false;
}

void IngameNotifications::CloseCurrent() {
    if (!IsShowing() || pendingNotifications.empty()) return;
    // Taken out of the queue before ShowNext runs, or the same request would be shown again. The
    // local pointer keeps the request alive until this function returns.
    std::unique_ptr<IngameNotificationRequest> closing = std::move(pendingNotifications.front());
    pendingNotifications.pop_front();
    closing->Dispose();
    currentNotificationInstance = nullptr;
    ShowNext();
}

// The pointer is borrowed from the queue and dangles once that request is closed. A head still
// waiting for a UI root is not reported.
const IngameNotificationRequest* IngameNotifications::currentRequest() const {
    return IsShowing() && !pendingNotifications.empty() ? pendingNotifications.front().get() : nullptr;
}

void IngameNotifications::onSceneLoaded(int /*buildIndex*/) { startTask(ShowNextAfterAFrame()); }

engine::FrameTask IngameNotifications::ShowNextAfterAFrame() {
    co_await engine::nextFrame();
    // Checked after the wait, because a request made during that frame may already have put a
    // pop-up on screen.
    if (!IsShowing()) ShowNext();
}

// Each request takes its own copy of the template reference, so changing one of these fields
// affects later requests only.
void IngameNotifications::describe(engine::ComponentType<IngameNotifications>& type) {
    type.field("notificationOKPrefab", &IngameNotifications::notificationOKPrefab)
        .field("notificationYesNoPrefab", &IngameNotifications::notificationYesNoPrefab)
        .field("notificationFullScreenYesNoPrefab", &IngameNotifications::notificationFullScreenYesNoPrefab);
}
