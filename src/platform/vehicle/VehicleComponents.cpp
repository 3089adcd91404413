#include "platform/vehicle/VehicleComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/vehicle/VehicleAudio.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"

namespace vehicle {

void registerVehicleComponents(engine::ComponentRegistry& registry) {
    registry.add<VehicleController>("VehicleController")
        .field("settingsFile", &VehicleController::settingsFile)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .field("wheelVisuals", &VehicleController::wheelVisuals)
        .field("ABS", &VehicleController::ABS)
        .field("TC", &VehicleController::TC)
        .field("ESP", &VehicleController::ESP);
    registry.add<VehicleDamageComponent>("VehicleDamage")
        .field("repair", &VehicleDamageComponent::repair)
        .field("minimumImpulse", &VehicleDamageComponent::minimumImpulse);
    registry.add<VehicleAudio>("VehicleAudio").field("volume", &VehicleAudio::volume);
}

}  // namespace vehicle
