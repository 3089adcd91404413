/*
 * Ties each holder class to the type name it is given in the component registry.
 */
#include "publisher/DepotComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "publisher/DepotInfo.h"

void registerDepotComponents(engine::ComponentRegistry& registry) {
    registry.add<DepotInfo>("DepotInfo");
    registry.add<CarMixer>("CarMixer");
    registry.add<TruckInfo>("TruckInfo");
}
