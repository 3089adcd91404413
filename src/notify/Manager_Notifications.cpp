/*
 * Passes pop-up requests on to the queue component on the same object, and schedules the reminder
 * at start. The request methods all go through queueOrWarn(), so a missing queue costs a warning
 * and that request, whose callbacks are then destroyed without being called. Texts and callbacks
 * arrive by value and are moved onward.
 */
#include "notify/Manager_Notifications.h"

#include "platform/engine/Log.h"

// A missing component ends in a warning, not a failure: pop-up requests do not depend on this step
// and go on working.
void Manager_Notifications::onStart() {
    if (LocalNotifications* local = localNotifications()) {
        local->ScheduleLocalNotification(LocalNotificationType::RewardReady);
    } else {
        engine::logWarning("LocalNotifications not found on the notifications manager's object: no reminder is scheduled",
                           &entity());
    }
}

// Warns again at each request made while the queue is missing, so every lost pop-up leaves a trace
// in the log.
IngameNotifications* Manager_Notifications::queueOrWarn() {
    IngameNotifications* queue = ingameNotifications();
    if (!queue) {
        engine::logWarning("IngameNotifications not found on the notifications manager's object: the pop-up is not shown",
                           &entity());
    }
    return queue;
}

void Manager_Notifications::RequestOkIngameNotification(std::string message, std::string OKMessage) {
    if (IngameNotifications* queue = queueOrWarn()) queue->RequestOKIngameNotification(std::move(message), std::move(OKMessage));
}

// The no text and callback come before the yes ones, here and in the queue's method. Both texts
// share a type, as do both callbacks, so the compiler will not notice a swapped pair.
void Manager_Notifications::RequestYesNoIngameNotification(std::string title, std::string message,
                                                           std::optional<std::string> noMessage,
                                                           std::optional<std::string> yesMessage, Callback noCallback,
                                                           Callback yesCallback) {
    if (IngameNotifications* queue = queueOrWarn()) {
        queue->RequestYesNoIngameNotification(std::move(title), std::move(message), std::move(noMessage), std::move(yesMessage),
                                              std::move(noCallback), std::move(yesCallback));
    }
}

void Manager_Notifications::RequestFullScreenYesNoIngameNotification(std::string title, std::string message,
                                                                     std::optional<std::string> noMessage,
                                                                     std::optional<std::string> yesMessage,
                                                                     Callback noCallback, Callback yesCallback) {
    // Differs from the windowed request only in the queue method it calls; keep the argument order
    // of the two alike.
    if (IngameNotifications* queue = queueOrWarn()) {
        queue->RequestFullScreenYesNoIngameNotification(std::move(title), std::move(message), std::move(noMessage),
                                                        std::move(yesMessage), std::move(noCallback), std::move(yesCallback));
    }
}
