#include "core/CoreComponents.h"

#include "core/DontDestroyOnLoad.h"
#include "platform/engine/ComponentRegistry.h"

void registerCoreComponents(engine::ComponentRegistry& registry) { registry.add<DontDestroyOnLoad>("DontDestroyOnLoad"); }
