/*
 * Binds each core component class to the text name scene files use for it, so changing a string
 * breaks scenes that carry it.
 */
#include "core/CoreComponents.h"

#include "core/Data_PlayerSettings.h"
#include "core/DontDestroyOnLoad.h"
#include "core/Manager_PlayerSettings.h"
#include "platform/engine/ComponentRegistry.h"

void registerCoreComponents(engine::ComponentRegistry& registry) {
    registry.add<DontDestroyOnLoad>("DontDestroyOnLoad");
    registry.add<Data_PlayerSettings>("Data_PlayerSettings");
    registry.add<Manager_PlayerSettings>("Manager_PlayerSettings");
}
