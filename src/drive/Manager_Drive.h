#pragma once
// The drive manager: wires each new player car into the HUD of the game scene. On the car
// loader's OnPlayerCarLoaded it applies the stored driving aids (ABS, TC, ESP) to the car and
// hands the car's input, vehicle, damage and status components to the HUD.

#include "core/Singleton.h"

class GUI_Drive;
class Manager_CarLoader;

class Manager_Drive : public Singleton<Manager_Drive> {
public:
    engine::Ref<GUI_Drive> guiDrive;  ///< the game scene's HUD; it writes itself here when created

    /// Gives the HUD the car's root transform and the main camera's vehicle camera controller.
    void SetCurrentCar(engine::Transform* currentCar);
    /// Shows the HUD again after the pause menu (see GUI_Drive::Resume).
    void Resume();
    /// The on-screen wheel's deflection, −1…1 (0 without a HUD).
    float GetWheelAngleScaledToOne() const;

    void onStart() override;
    void onDestroy() override;

private:
    void OnPlayerCarLoaded(engine::Entity* car);

    engine::Ref<Manager_CarLoader> carLoader_;  ///< the loader subscribed to, while it exists
    int subscription_ = 0;
};
