/*
 * Turns due notifications into toasts from a hook at the end of each frame: takeDue() yields them,
 * each is logged and shown, and then the toasts advance.
 */
#include "DueNotifications.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Toasts.h"

std::string notificationToastText(const services::LocalNotification& notification) {
    if (notification.message.empty()) return notification.title;
    if (notification.title.empty()) return notification.message;
    return notification.title + " - " + notification.message;
}

void showDueNotificationsAsToasts(engine::Engine& engine) {
    engine.addEndOfFrameHook([&engine] {
        if (auto* notifications = engine.service<services::LocalNotificationService>()) {
            for (const services::PendingNotification& due : notifications->takeDue()) {
                engine::logInfo("Notification " + std::to_string(due.notification.id) + " is due: shown as a toast.");
                ui::Toasts::of(engine).show(notificationToastText(due.notification), kNotificationToastSeconds);
            }
        }
        // Runs after the loop so that toasts just added are included in this frame; current() is
        // called for its effect and its result is dropped.
        if (auto* toasts = ui::Toasts::find(engine)) toasts->current(engine.time().realTime);
    });
}
