/*
 * Ties each component type to the text name under which the registry knows it. The names match the
 * class names but are separate strings, so renaming a class leaves its registered name alone,
 * while editing a string here affects scene files that use the old one.
 */
#include "vehicle/VehicleComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CarCrashEffects.h"
#include "vehicle/CarStatus.h"
#include "vehicle/CarsColors.h"
#include "vehicle/PaintCar.h"
#include "vehicle/TrafficBodyShapes.h"
#include "vehicle/Config_CarLoader.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/CurveFOV.h"
#include "vehicle/VehicleNitro.h"
#include "vehicle/VehicleTarvekCameraController.h"

// A new component needs its own add call here before scene files can name it.
void registerVehicleComponents(engine::ComponentRegistry& registry) {
    registry.add<Config_CarLoader>("Config_CarLoader");
    registry.add<Manager_CarLoader>("Manager_CarLoader");
    registry.add<CarStatus>("CarStatus");
    registry.add<CarCameraPosition>("CarCameraPosition");
    registry.add<CurveFOV>("CurveFOV");
    registry.add<VehicleNitro>("VehicleNitro");
    registry.add<VehicleTarvekCameraController>("VehicleTarvekCameraController");
    registry.add<CarsColors>("CarsColors");
    registry.add<PaintCar>("PaintCar");
    registry.add<TrafficBodyShapes>("TrafficBodyShapes");
    registry.add<CarCrashEffects>("CarCrashEffects");
}
