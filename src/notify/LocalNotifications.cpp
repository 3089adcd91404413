/*
 * Builds the device notifications and hands them to the engine's notification service. Scheduling
 * by type runs through a switch that clears what is pending before the reminder is built, while
 * the test entry fills its notification straight from its arguments and clears nothing. Both paths
 * share one id, fetch the service anew when they need it and pass their delay through the same
 * development-build override.
 */
#include "notify/LocalNotifications.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/ui/Localization.h"

namespace {

/// Every notification of the game has this id: a new one replaces the one pending.
constexpr int kNotificationId = 1;
/// The delay of every notification in a development build, so a developer sees it come.
constexpr int kDevelopmentDelayMinutes = 1;

}  // namespace

// The error is logged here, so callers need only test for null and return.
services::LocalNotificationService* LocalNotifications::service() const {
    auto* found = engine().service<services::LocalNotificationService>();
    if (!found) engine::logError("No hay servicio de notificaciones locales: la notificacion no se ha programado.", this);
    return found;
}

// In a development build the argument is ignored: 60 becomes 1, and so does 0. Otherwise the value
// goes through as given.
int LocalNotifications::delayFor(int minutes) const {
    return engine().application().isDevelopmentBuild() ? kDevelopmentDelayMinutes : minutes;
}

void LocalNotifications::ScheduleLocalNotification(LocalNotificationType type) {
    switch (type) {
        case LocalNotificationType::RewardReady:
            // The clear has to come before the scheduling, or it would remove the reminder just
            // made. Without a service neither step runs, and the one error comes from service().
            if (auto* notifications = service()) {
                notifications->clearAll();
                ScheduleRewardReadyNotification();
            }
            return;
        case LocalNotificationType::None:
            engine::logError("Se ha intentado programar una notificacion local de tipo None.", this);
            return;
    }
    // Both cases return, so only a value outside them gets here, such as an enumerator added later
    // without a case of its own.
    engine::logError("Se ha intentado programar una notificacion local de tipo desconocido.", this);
}

void LocalNotifications::ScheduleTestNotification(const std::string& title, const std::string& message, int delayInMinutes,
                                                  bool vibrate) {
    auto* notifications = service();
    if (!notifications) return;
    services::LocalNotification n;
    n.id = kNotificationId;
    n.title = title;
    n.message = message;
    n.soundName = Config_LocalNotifications::SOUND_NOTIFICATION;
    // The test notification never vibrates, whatever it is asked: the game's notifications are silent.
    (void)vibrate;
    n.vibrate = false;
    n.smallIconName = Config_LocalNotifications::ICON_NOTIFICATION_SMALL;
    n.largeIconName = Config_LocalNotifications::ICON_NOTIFICATION_LARGE;
    notifications->schedule(n, delayFor(delayInMinutes));
}

void LocalNotifications::ScheduleRewardReadyNotification() {
    auto* notifications = service();
    if (!notifications) return;
    const auto* localization = engine().service<ui::Localization>();
    services::LocalNotification n;
    n.id = kNotificationId;
    // Localization is optional: without that service the title is the key itself, so the reminder
    // is still scheduled. The get() result is copied into a string because the notification's
    // title is filled from either branch as the same type.
    n.title = localization ? std::string(localization->get(Config_LocalNotifications::REWARD_READY_TITLE_KEY))
                           : std::string(Config_LocalNotifications::REWARD_READY_TITLE_KEY);
    n.message = "";
    n.soundName = Config_LocalNotifications::SOUND_NOTIFICATION;
    n.vibrate = Config_LocalNotifications::VIBRATE;
    n.smallIconName = Config_LocalNotifications::ICON_NOTIFICATION_SMALL;
    n.largeIconName = Config_LocalNotifications::ICON_NOTIFICATION_LARGE;
    notifications->schedule(n, delayFor(Config_LocalNotifications::REWARD_READY_DELAY));
}

void LocalNotifications::describe(engine::ComponentType<LocalNotifications>& type) {
    type.field("configuration", &LocalNotifications::configuration);
}
