#include "vehicle/VehicleComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "vehicle/CarStatus.h"
#include "vehicle/Config_CarLoader.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/VehicleTarvekCameraController.h"

void registerVehicleComponents(engine::ComponentRegistry& registry) {
    registry.add<Config_CarLoader>("Config_CarLoader")
        .field("playerCarPrefab", &Config_CarLoader::playerCarPrefab)
        .field("carPostitionInitialSpawnPoint", &Config_CarLoader::carPostitionInitialSpawnPoint)
        .field("carEulerRotationInitialSpawnPoint", &Config_CarLoader::carEulerRotationInitialSpawnPoint);
    registry.add<Manager_CarLoader>("Manager_CarLoader");
    registry.add<CarStatus>("CarStatus").field("CoM", &CarStatus::CoM);
    vehicle::registerCameraController(registry, "VehicleTarvekCameraController");
}
