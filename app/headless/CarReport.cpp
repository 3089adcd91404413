/*
 * Builds the `car` section by asking the player car for one component after another, and the main
 * camera for the shake. Only a missing car makes the whole section null; a missing component gets
 * a default value.
 */
#include "headless/CarReport.h"

#include "drive/VehicleTarvekInput.h"
#include "platform/engine/Camera.h"
#include "platform/vehicle/VehicleDamageComponent.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CarCrashEffects.h"
#include "vehicle/CarStatus.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/VehicleTarvekCameraController.h"

namespace {

/// What the player's controls ask of the car this step: the HUD's pedals and arrows, the wheel or
/// the tilt, after their ramps (steer -1 left … 1 right; gas 0…1; brakes -1…0), and the device's
/// acceleration the tilt control steers by (g).
nlohmann::json playerControls(engine::Entity& car) {
    // Null, not zeros, so that a car without the input component differs from one whose controls
    // are at rest.
    const auto* input = car.getComponent<VehicleTarvekInput>();
    if (!input) return nullptr;
    // Read from the engine's input and not from the component, so it shows the device's reading
    // beside the values derived for the car.
    const glm::vec3 tilt = car.engine().input().acceleration();
    return {{"steer", input->steerInput},
            {"gas", input->gas},
            {"brakes", input->brakes},
            {"handbrake", input->handbrake},
            {"acceleration", {tilt.x, tilt.y, tilt.z}}};
}

}  // namespace

void addCarReport(Report& report, engine::Engine& engine) {
    report.addSection("car", [&engine]() -> nlohmann::json {
        Manager_CarLoader* loader = Manager_CarLoader::instance();
        engine::Entity* car = loader ? loader->playerCar() : nullptr;
        if (!car) return nullptr;
        nlohmann::json out;
        const auto* damage = car->getComponent<vehicle::VehicleDamageComponent>();
        // Zero stands for an undamaged car and also for one without the component; the crash
        // values below work the same way.
        out["damage"] = damage ? damage->damage() : 0.0f;
        out["deepestDent"] = damage ? damage->deepestDent() : 0.0f;
        const auto* crash = car->getComponent<CarCrashEffects>();
        out["crashes"] = crash ? crash->crashCount : 0;
        out["lastCrashImpulse"] = crash ? crash->lastImpulse : 0.0f;
        out["lastCrashVolume"] = crash ? crash->lastVolume : 0.0f;
        const auto* status = car->getComponent<CarStatus>();
        // Either link may be absent, the status or its current position; both cases are reported
        // as None.
        const CarCameraPosition* position = status ? status->currentCameraPosition.get() : nullptr;
        out["camera"] = engine::enumName(position ? position->position : CarCameraPosition::Positions::None);
        const engine::Camera* camera = engine::Camera::main(engine);
        // The shake belongs to the main camera, not to the car, and is 0 when that camera lacks
        // this controller.
        const auto* controller = camera ? camera->getComponent<VehicleTarvekCameraController>() : nullptr;
        out["cameraShaking"] = controller ? controller->shakeLeft() : 0.0f;
        out["controls"] = playerControls(*car);
        return out;
    });
}
