/*
 * Ties three component classes to the names scene files use for them. Those strings are data:
 * changing one breaks the scenes that hold it.
 */
#include "platform/vehicle/VehicleComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"

namespace vehicle {

void registerVehicleComponents(engine::ComponentRegistry& registry) {
    registry.add<VehicleController>("VehicleController");
    registry.add<VehicleDamageComponent>("VehicleDamage");
    registry.add<VehicleAudio>("VehicleAudio");
}

}  // namespace vehicle
