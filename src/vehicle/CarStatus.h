#pragma once
// The status hub on the root of every player car: finds the car's named child points (centre of
// mass, four camera positions), turns the vehicle package's state into what the HUD shows (speed
// text, gear text, rev ratio), keeps the body colour in the protected store and paints the car
// with it when it starts, turns the interior steering wheels with the steered wheels, and tunes
// the main camera for this car.

#include <array>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "vehicle/LinearCurve.h"

namespace engine {
class MeshRenderer;
class Transform;
}  // namespace engine
namespace vehicle {
class VehicleAudio;
class VehicleController;
}  // namespace vehicle

class CarCameraPosition;

class CarStatus : public engine::Component {
public:
    static void describe(engine::ComponentType<CarStatus>& type);  ///< the fields scene files may set
    /// Keys of the stored body colour (protected store, floats 0…1; alpha is never stored).
    static constexpr const char* KEY_CAR_CURRENT_COLOR_R = "CarColorR";
    static constexpr const char* KEY_CAR_CURRENT_COLOR_G = "CarColorG";
    static constexpr const char* KEY_CAR_CURRENT_COLOR_B = "CarColorB";

    // ----- template data -----
    engine::Ref<CarCameraPosition> currentCameraPosition;  ///< the position applied now; the HUD's camera cycling changes it
    engine::Ref<engine::MeshRenderer> rendererBody;         ///< the body; its first material carries the paint
    engine::Color defaultCarColor = engine::Color::white(); ///< used when no colour is stored
    int steeringWheelMax = 520;                             ///< degrees of the interior wheel at full lock
    std::vector<engine::Ref<engine::Transform>> SteeringWheels;  ///< interior steering-wheel meshes
    float speedMaxFOV = 22.3f;                              ///< m/s mapped to the end of the field-of-view curve
    LinearCurve fovAnimationCurve = LinearCurve::line(60.0f, 80.0f);  ///< degrees over speed ÷ speedMaxFOV
    float multiplier = 1.0f;                                ///< applied to the speed before it is shown
    float thirdPersionCameraDistance = 4.7f;                ///< m, smooth-follow distance for this car
    float thirdPersonCameraHeight = 1.3f;                   ///< m, smooth-follow height for this car

    // ----- found or computed -----
    engine::Color currentCarColor = engine::Color::white(); ///< the colour last loaded from storage
    float speedMS = 0.0f;                                   ///< the last speed handed to the HUD (m/s × multiplier)
    engine::Ref<vehicle::VehicleController> vehicleController;
    engine::Ref<vehicle::VehicleAudio> vehicleAudio;
    engine::Ref<engine::Transform> CoM;                 ///< child "CoM"; the camera follows it
    engine::Ref<engine::Transform> camera_DriverSeat;   ///< children of "CameraPositions" by these names
    engine::Ref<engine::Transform> camera_LeftFrontWheel;
    engine::Ref<engine::Transform> camera_Bonnet;
    engine::Ref<engine::Transform> camera_ThirdPerson;
    /// The camera-position list the HUD cycles: third person, left front wheel, bonnet, driver seat.
    std::array<engine::Ref<engine::Transform>, 4> cameraTransforms;

    /// Signed forward speed, m/s, without `multiplier` (0 without a vehicle controller).
    float GetSpeedMSFloat() const;
    /// Sets `speedMS` and returns it in the stored unit without the unit text, as the unit
    /// converter writes it (a rounded whole number).
    std::string GetSpeed();
    /// "1", "2", … forward, "R" reverse, "N" neutral.
    std::string GetGear() const;
    /// (rpm − base) ÷ (gear-up rpm − base) with base = idle rpm − 500; not clamped.
    float GetRevs01Range() const;

    /// Stores r, g and b; the car's look does not change.
    void SetCarMaterialColor(const engine::Color& color);
    /// Reads the stored colour (defaults: defaultCarColor's components; alpha 1), keeps it in
    /// currentCarColor, paints the body with it and returns it.
    engine::Color LoadCarMaterialColor();
    /// The colour of the body's first material (white without a body).
    engine::Color GetCarMaterialColor() const;
    /// Paints the body's own first material; nothing is stored.
    void PreviewCarMaterialColor(const engine::Color& color);
    /// defaultCarColor becomes the body's current colour.
    void OverWriteDefaultColor();
    /// Turns every interior wheel's local z to −steeringWheelMax × angle ÷ steerMax (degrees),
    /// keeping its local x and y. The vehicle package calls it for each steered wheel.
    void TurnSteeringWheel(float angle, float steerMax);

    /// The gear text of a gear number (−1 reverse, 0 neutral, 1 … n).
    static std::string GearText(int gear);
    /// The rev ratio of an engine speed, all in rpm (see GetRevs01Range).
    static float RevsRange(float rpm, float idleRpm, float gearUpRpm);

    void onCreate() override;
    void onStart() override;
};
