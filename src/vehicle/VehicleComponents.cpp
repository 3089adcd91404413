#include "vehicle/VehicleComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/RenderComponents.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CarStatus.h"
#include "vehicle/CarsColors.h"
#include "vehicle/PaintCar.h"
#include "vehicle/Config_CarLoader.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/CurveFOV.h"
#include "vehicle/VehicleNitro.h"
#include "vehicle/VehicleTarvekCameraController.h"

void registerVehicleComponents(engine::ComponentRegistry& registry) {
    registry.add<Config_CarLoader>("Config_CarLoader")
        .field("playerCarPrefab", &Config_CarLoader::playerCarPrefab)
        .field("carPostitionInitialSpawnPoint", &Config_CarLoader::carPostitionInitialSpawnPoint)
        .field("carEulerRotationInitialSpawnPoint", &Config_CarLoader::carEulerRotationInitialSpawnPoint);
    registry.add<Manager_CarLoader>("Manager_CarLoader");
    registry.add<CarStatus>("CarStatus")
        .field("CoM", &CarStatus::CoM)
        .field("currentCameraPosition", &CarStatus::currentCameraPosition)
        .field("rendererBody", &CarStatus::rendererBody)
        .field("defaultCarColor", &CarStatus::defaultCarColor)
        .field("steeringWheelMax", &CarStatus::steeringWheelMax)
        .field("SteeringWheels", &CarStatus::SteeringWheels)
        .field("speedMaxFOV", &CarStatus::speedMaxFOV)
        .field("fovAnimationCurve", &CarStatus::fovAnimationCurve)
        .field("multiplier", &CarStatus::multiplier)
        .field("thirdPersionCameraDistance", &CarStatus::thirdPersionCameraDistance)
        .field("thirdPersonCameraHeight", &CarStatus::thirdPersonCameraHeight);
    registry.add<CarCameraPosition>("CarCameraPosition")
        .field("overrideCullingMask", &CarCameraPosition::overrideCullingMask)
        .field("cullingMaskOverrider", &CarCameraPosition::cullingMaskOverrider)
        .field("cullingMaskOverrideSettings", &CarCameraPosition::cullingMaskOverrideSettings)
        .field("position", &CarCameraPosition::position)
        .field("cameraMode", &CarCameraPosition::cameraMode)
        .field("smoothTarget", &CarCameraPosition::smoothTarget)
        .field("jointTransform", &CarCameraPosition::jointTransform);
    registry.add<CurveFOV>("CurveFOV")
        .field("fovAnimationCurve", &CurveFOV::fovAnimationCurve)
        .field("speedMaxFOV", &CurveFOV::speedMaxFOV);
    registry.add<VehicleNitro>("VehicleNitro")
        .field("mode", &VehicleNitro::mode)
        .field("value", &VehicleNitro::value)
        .field("maxVelocity", &VehicleNitro::maxVelocity)
        .field("key", &VehicleNitro::key);
    vehicle::registerCameraController(registry, "VehicleTarvekCameraController");
    registry.add<CarsColors>("CarsColors")
        .field("colorGroup0", &CarsColors::colorGroup0)
        .field("colorGroup1", &CarsColors::colorGroup1)
        .field("colorGroup2", &CarsColors::colorGroup2)
        .field("colorGroups", &CarsColors::colorGroups);
    registry.add<PaintCar>("PaintCar")
        .field("carMaterial", &PaintCar::carMaterial)
        .field("carRenderer", &PaintCar::carRenderer)
        .field("paintGroup", &PaintCar::paintGroup);
}
