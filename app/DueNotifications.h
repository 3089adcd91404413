#pragma once
// The desktop's way of showing a local notification: when one falls due while the game runs, the
// front end shows it as a toast (ui::Toasts) and it is pending no more, as a device moves a
// posted notification out of its schedule. Both front ends run this, so the headless report's
// `toasts` list what the window would have shown.

#include <string>

#include "platform/services/LocalNotificationService.h"

namespace engine {
class Engine;
}

/// At the end of every frame: each notification of the engine's LocalNotificationService that is
/// due becomes a toast, and the engine's toasts move on by real time (so what is "shown" does not
/// depend on anything drawing them). Once per engine.
void showDueNotificationsAsToasts(engine::Engine& engine);

/// The toast's text: the title, and the message after it when there is one.
std::string notificationToastText(const services::LocalNotification& notification);

/// Seconds a notification's toast stays up.
inline constexpr double kNotificationToastSeconds = 5.0;
