#include "notify/NotifyComponents.h"

#include "notify/AndroidBackButton.h"
#include "platform/engine/ComponentRegistry.h"

void registerNotifyComponents(engine::ComponentRegistry& registry) { registry.add<AndroidBackButton>("AndroidBackButton"); }
