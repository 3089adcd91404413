#pragma once
// The game's notifications on the device: at every start the weekly "reward is ready" reminder
// replaces whatever was pending, so a player who stops playing is reminded a week after the last
// start. Nothing goes over the network.

#include <string>

#include "notify/Config_LocalNotifications.h"
#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/Object.h"

namespace services {
class LocalNotificationService;
}

enum class LocalNotificationType : int { None = 0, RewardReady = 1 };
DRIVESIM_ENUM_NAMES(LocalNotificationType, None, RewardReady);

class LocalNotifications : public engine::Component {
public:
    /// The constants; set in the scene.
    engine::Ref<Config_LocalNotifications> configuration;

    /// RewardReady clears every pending notification of the game and schedules the reminder (due
    /// in a week; in a development build in a minute); any other type is logged as an error and
    /// leaves the pending notifications as they are.
    void ScheduleLocalNotification(LocalNotificationType type);

    /// A debug entry: schedules `title`/`message` after `delayInMinutes` (a minute in a development
    /// build) without clearing first; it has the reminder's id, so it replaces a pending reminder.
    void ScheduleTestNotification(const std::string& title, const std::string& message, int delayInMinutes,
                                  bool vibrate);

    static void describe(engine::ComponentType<LocalNotifications>& type);

private:
    void ScheduleRewardReadyNotification();
    /// The engine's notification service; null (logged) when there is none.
    services::LocalNotificationService* service() const;
    /// `minutes`, or the one minute of a development build.
    int delayFor(int minutes) const;
};
