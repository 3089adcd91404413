#include "remote/RemoteComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "remote/Config_Analytics.h"
#include "remote/Manager_Analytics.h"

void registerRemoteComponents(engine::ComponentRegistry& registry) {
    registry.add<Config_Analytics>("Config_Analytics");
    registry.add<Manager_Analytics>("Manager_Analytics");
}
