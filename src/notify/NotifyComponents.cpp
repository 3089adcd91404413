/*
 * Ties each notification component class to the string by which the registry knows it, so that
 * scene files can name it.
 */
#include "notify/NotifyComponents.h"

#include "notify/AndroidBackButton.h"
#include "notify/Config_LocalNotifications.h"
#include "notify/IngameNotificationObject.h"
#include "notify/IngameNotifications.h"
#include "notify/LocalNotifications.h"
#include "notify/Manager_Notifications.h"
#include "platform/engine/ComponentRegistry.h"

void registerNotifyComponents(engine::ComponentRegistry& registry) {
    registry.add<AndroidBackButton>("AndroidBackButton");
    registry.add<Config_LocalNotifications>("Config_LocalNotifications");
    registry.add<LocalNotifications>("LocalNotifications");
    registry.add<Manager_Notifications>("Manager_Notifications");
    registry.add<IngameNotifications>("IngameNotifications");
    registry.add<OKIngameNotificationObject>("OKIngameNotificationObject");
    // The strings are what scene files must match, letter for letter, "Notfication" included;
    // renaming one means changing the scenes that use it.
    registry.add<YesNoIngameNotficationObject>("YesNoIngameNotficationObject");
}
