/*
 * Applies one camera position of the car to a camera and takes its culling-mask change back
 * afterwards. SetCameraInThisPosition moves the camera and saves its mask; UndoCameraSettings
 * writes that saved mask back. The two calls have to alternate: applying twice without an undo
 * would save the already overridden mask as the original.
 */
#include "vehicle/CarCameraPosition.h"

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "vehicle/Manager_CarLoader.h"

// Only layers in the overrider change, each taking its bit from the settings. With layers 0 to 2
// named, mask 0b0111, overrider 0b0110 and settings 0b0100 give 0b0101: layer 1 is cleared, layer
// 2 set, layer 0 kept.
std::uint32_t CarCameraPosition::OverriddenMask(std::uint32_t mask) const {
    for (int layer = 0; layer < 32; ++layer) {
        if (engine().project().layerName(layer).empty()) continue;
        const std::uint32_t bit = 1u << layer;
        if ((cullingMaskOverrider.bits & bit) == 0) continue;
        if (cullingMaskOverrideSettings.bits & bit) {
            mask |= bit;
        } else {
            mask &= ~bit;
        }
    }
    return mask;
}

namespace {

void overrideMask(CarCameraPosition& position, engine::Camera& camera) {
    // Saved before the override is written, since the undo has no other source for the old mask.
    position.originalCameraCullingMask = static_cast<std::int32_t>(camera.cullingMask);
    camera.cullingMask = position.OverriddenMask(camera.cullingMask);
}

}  // namespace

void CarCameraPosition::SetCameraInThisPosition(engine::Camera& camera) {
    engine::logInfo("EIEIEIEI!!! CAMBIANDO DE CAMARA!");
    auto* controller = camera.getComponent<VehicleTarvekCameraController>();
    engine::Transform& cameraTransform = camera.transform();
    if (position == Positions::DriverSeat) {
        if (controller) {
            controller->mode = cameraMode;
            controller->targetFixedPosition = &transform();
        }
        if (overrideCullingMask) overrideMask(*this, camera);
        if (controller) controller->setEnabled(false);
        cameraTransform.setParent(jointTransform.get(), true);
        // The parenting above keeps the world placement, so the offset has to be zeroed to bring
        // the camera onto the joint; the rotation stays.
        cameraTransform.setLocalPosition(glm::vec3(0.0f));
        return;
    }
    if (controller) controller->setEnabled(true);
    Manager_CarLoader* loader = Manager_CarLoader::instance();
    // Without a loader or a player car the camera keeps its present parent.
    if (engine::Entity* car = loader ? loader->playerCar() : nullptr) cameraTransform.setParent(&car->transform(), true);
    if (controller) {
        controller->mode = cameraMode;
        // Smooth follow without a smoothTarget falls through to the else branch and hands over
        // this object's transform instead.
        if (cameraMode == VehicleTarvekCameraController::Mode::SmoothFollow && smoothTarget) {
            controller->target = smoothTarget;
        } else {
            controller->targetFixedPosition = &transform();
        }
    }
    if (overrideCullingMask) overrideMask(*this, camera);
}

void CarCameraPosition::UndoCameraSettings(engine::Camera& camera) {
    if (overrideCullingMask) camera.cullingMask = static_cast<std::uint32_t>(originalCameraCullingMask);
}

void CarCameraPosition::describe(engine::ComponentType<CarCameraPosition>& type) {
    type.field("overrideCullingMask", &CarCameraPosition::overrideCullingMask)
        .field("cullingMaskOverrider", &CarCameraPosition::cullingMaskOverrider)
        .field("cullingMaskOverrideSettings", &CarCameraPosition::cullingMaskOverrideSettings)
        .field("position", &CarCameraPosition::position)
        .field("cameraMode", &CarCameraPosition::cameraMode)
        .field("smoothTarget", &CarCameraPosition::smoothTarget)
        .field("jointTransform", &CarCameraPosition::jointTransform);
}
