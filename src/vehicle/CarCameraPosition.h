#pragma once
// One camera position of a car (on its camera-position object): puts the main camera there,
// through the vehicle camera controller, and may force some layers of the camera's culling mask
// on or off while it is applied.

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/engine/RenderComponents.h"
#include "vehicle/VehicleTarvekCameraController.h"

namespace engine {
class Camera;
}

class CarCameraPosition : public engine::Component {
public:
    static void describe(engine::ComponentType<CarCameraPosition>& type);  ///< the fields scene files may set
    enum class Positions { None = 0, DriverSeat = 1, Bonnet = 2, LeftFrontWheel = 3, ThirdPerson = 4 };

    bool overrideCullingMask = false;           ///< this position forces some layers on or off
    engine::LayerMask cullingMaskOverrider{0};  ///< the layers whose visibility is forced
    engine::LayerMask cullingMaskOverrideSettings{0};  ///< the forced value per layer (bit set: drawn)
    std::int32_t originalCameraCullingMask = 0; ///< the camera's mask when this position was applied
    Positions position = Positions::None;       ///< only DriverSeat is treated differently
    VehicleTarvekCameraController::Mode cameraMode = VehicleTarvekCameraController::Mode::SmoothFollow;
    engine::Ref<engine::Transform> smoothTarget;    ///< smooth-follow target; optional
    engine::Ref<engine::Transform> jointTransform;  ///< the driver seat's camera joint

    /// Driver seat: fixed mode, controller off, camera parented to the joint at its origin with
    /// the world rotation it had. Other positions: controller on, camera parented to the player
    /// car (world placement kept), the mode's target set. Logs the switch.
    void SetCameraInThisPosition(engine::Camera& camera);
    /// Restores the culling mask saved by SetCameraInThisPosition, when this position overrides it.
    void UndoCameraSettings(engine::Camera& camera);

    /// The mask with each named layer of `overrider` set as in `settings`; unnamed layers and
    /// layers outside `overrider` keep their bits.
    std::uint32_t OverriddenMask(std::uint32_t mask) const;
};

DRIVESIM_ENUM_NAMES(CarCameraPosition::Positions, None, DriverSeat, Bonnet, LeftFrontWheel, ThirdPerson);
