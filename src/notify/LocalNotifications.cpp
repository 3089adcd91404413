#include "notify/LocalNotifications.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"

// Placeholder bodies: the scheduling through the notification service comes next.
void LocalNotifications::ScheduleLocalNotification(LocalNotificationType type) {
    if (type == LocalNotificationType::RewardReady) ScheduleRewardReadyNotification();
}

void LocalNotifications::ScheduleTestNotification(const std::string&, const std::string&, int, bool) {}

void LocalNotifications::ScheduleRewardReadyNotification() {}

void LocalNotifications::describe(engine::ComponentType<LocalNotifications>& type) {
    type.field("configuration", &LocalNotifications::configuration);
}
