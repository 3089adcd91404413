#pragma once
// The HUD of the game scene: shows speed, gear and revs of the wired car every frame, shows the
// steering control of the stored control type, forwards the touch buttons to the car's input
// component, cycles the car's camera positions, switches and stores ABS, TC and ESP, resets and
// repairs the car, and hides itself while the game is paused.
//
// It registers with the drive manager when created; the drive manager wires each new car in.
// Before the first car the car operations do nothing.

#include "platform/engine/Component.h"
#include "vehicle/VehicleTarvekCameraController.h"

namespace ui {
class Label;
class Sprite;
class Toggle;
class Widget;
}  // namespace ui
namespace vehicle {
class VehicleController;
class VehicleDamageComponent;
}  // namespace vehicle

class CarSteeringWheel;
class CarStatus;
class VehicleTarvekInput;

class Manager_ScenarioLoader;

class GUI_Drive : public engine::Component {
public:
    static void describe(engine::ComponentType<GUI_Drive>& type);  ///< the fields scene files may set
    // ----- set in the scene -----
    engine::Ref<ui::Toggle> tgABS, tgTC, tgESP;  ///< the driving-aid switches
    engine::Ref<ui::Label> lbSpeed;              ///< speed, whole number in the stored unit
    engine::Ref<ui::Label> lbSpeedUnit, lbOdometerUnit;  ///< "KMH" or "MPH"
    engine::Ref<ui::Label> lbGear;
    engine::Ref<ui::Sprite> spRevs;              ///< rev gauge, a filled sprite 0…1
    engine::Ref<ui::Widget> pnHUD;               ///< the whole HUD, hidden during pause
    engine::Ref<ui::Widget> steer;               ///< group of the on-screen steering wheel
    engine::Ref<ui::Widget> arrows;              ///< group of the left/right arrow buttons
    engine::Ref<CarSteeringWheel> carSteeringWheel;

    // ----- wired by the drive manager -----
    engine::Ref<engine::Transform> currentCar;   ///< root of the player car; the lifeguard reads it too
    bool isCarReady = false;                     ///< a car is wired; the HUD refreshes only then
    engine::Ref<VehicleTarvekCameraController> cameraController;  ///< on the main camera
    int currentCameraIndex = 0;                  ///< into the car's camera-position list; kept across cars
    engine::Ref<VehicleTarvekInput> currentCarInputController;
    engine::Ref<vehicle::VehicleController> currentVehicleController;
    engine::Ref<vehicle::VehicleDamageComponent> currentVehicleDamage;
    engine::Ref<CarStatus> carStatus;

    // Touch buttons: the pressed state goes to the input component's flags.
    void Gas(bool isPressed);
    void Brake(bool isPressed);
    void Handbrake(bool isPressed);
    void DirLeft(bool isPressed);
    void DirRight(bool isPressed);

    /// Undoes the current camera position and applies the next one of the car's list (wrapping).
    void NextCamera();
    /// Lifts the car 3 m and levels it where it stands.
    void ResetCar();
    /// Copy the toggle's value to the car's switch and store it (only with a wired car).
    void ABS();
    void TC();
    void ESP();
    /// Hides the HUD, then pauses the game through the pause-menu manager.
    void Pause();
    /// Sets the car's repair switch.
    void Repair();
    /// Shows the HUD, then ResetControl and RefreshUnits.
    void Resume();
    /// Shows the steering wheel (STEER), the arrows (ARROWS) or neither (ACCEL).
    void ResetControl();
    /// Writes the stored unit ("KMH" / "MPH") into both unit labels.
    void RefreshUnits();
    /// Sets the three toggles to the stored ABS, TC and ESP values.
    void ResetCarHelpers();
    /// The on-screen wheel's deflection, −1…1 (0 without a wheel).
    float GetWheelAngleScaledToOne() const;

    void onCreate() override;
    void onStart() override;
    /// The per-frame refresh of speed, gear and revs, after the frame's regular updates.
    void onLateFrame() override;
    void onDestroy() override;

private:
    void OnAdEnded();
    /// Puts the HUD's pause on the back key: once the game scene is complete (the loading screen's
    /// back is on top until then), or at once without a scenario loader.
    void RegisterBackPause();
    int adEndedSubscription_ = 0;
    bool subscribedToAds_ = false;
    engine::Ref<Manager_ScenarioLoader> scenarioLoader_;  ///< subscribed to, while it exists
    int gameLoadedSubscription_ = 0;
};
