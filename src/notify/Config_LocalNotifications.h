#pragma once
// The fixed settings of the game's local notifications: icons, sound, vibration and the weekly
// reminder's title key and delay.

#include <string_view>

#include "platform/engine/Component.h"

class Config_LocalNotifications : public engine::Component {
public:
    static constexpr std::string_view ICON_NOTIFICATION_SMALL = "ic_notification";
    static constexpr std::string_view ICON_NOTIFICATION_LARGE = "ic_notification_large";
    static constexpr std::string_view SOUND_NOTIFICATION = "";
    static constexpr bool VIBRATE = false;
    static constexpr std::string_view REWARD_READY_TITLE_KEY = "rewardIsReady";
    /// Minutes from a start of the game to the reminder: one week.
    static constexpr int REWARD_READY_DELAY = 10080;
};
