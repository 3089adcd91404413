#include "notify/NotifyComponents.h"

#include "notify/AndroidBackButton.h"
#include "notify/Config_LocalNotifications.h"
#include "notify/LocalNotifications.h"
#include "platform/engine/ComponentRegistry.h"

void registerNotifyComponents(engine::ComponentRegistry& registry) {
    registry.add<AndroidBackButton>("AndroidBackButton");
    registry.add<Config_LocalNotifications>("Config_LocalNotifications");
    registry.add<LocalNotifications>("LocalNotifications");
}
