#pragma once
// The notifications manager, on the persistent manager object: the entry point for pop-up
// requests (forwarded to the IngameNotifications beside it) and the owner of the local
// notifications, whose weekly reminder it schedules anew when it starts.

#include <optional>
#include <string>

#include "core/Companion.h"
#include "core/Singleton.h"
#include "notify/IngameNotifications.h"
#include "notify/LocalNotifications.h"

class Manager_Notifications : public Singleton<Manager_Notifications> {
public:
    using Callback = IngameNotifications::Callback;

    /// The components on the manager's own object, found at first use and cached while alive.
    LocalNotifications* localNotifications() { return localNotifications_.get(*this); }
    IngameNotifications* ingameNotifications() { return ingameNotifications_.get(*this); }

    void RequestOkIngameNotification(std::string message, std::string OKMessage);
    /// Texts already localised; callbacks and button texts may be none (no before yes).
    void RequestYesNoIngameNotification(std::string title, std::string message, std::optional<std::string> noMessage,
                                        std::optional<std::string> yesMessage, Callback noCallback, Callback yesCallback);
    void RequestFullScreenYesNoIngameNotification(std::string title, std::string message, std::optional<std::string> noMessage,
                                                  std::optional<std::string> yesMessage, Callback noCallback,
                                                  Callback yesCallback);

    /// Schedules the reward-ready reminder.
    void onStart() override;

private:
    IngameNotifications* queueOrWarn();
    Companion<LocalNotifications> localNotifications_;
    Companion<IngameNotifications> ingameNotifications_;
};
