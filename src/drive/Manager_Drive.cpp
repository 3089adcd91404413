/*
 * Subscribes to the car loader and, for each player car it announces, fills the HUD's references
 * from that car's components. The HUD is reached through guiDrive, which may be empty, so the
 * methods that use it check it first. Resume and the wheel angle are passed straight on to the
 * HUD.
 */
#include "drive/Manager_Drive.h"

#include "core/Manager_PlayerSettings.h"
#include "drive/GUI_Drive.h"
#include "drive/VehicleTarvekInput.h"
#include "platform/engine/Camera.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"
#include "vehicle/CarStatus.h"
#include "vehicle/Manager_CarLoader.h"
#include "vehicle/VehicleTarvekCameraController.h"

void Manager_Drive::onStart() {
    Manager_CarLoader* loader = Manager_CarLoader::instance();
    if (!loader) return;
    carLoader_ = loader;
    subscription_ = loader->OnPlayerCarLoaded.subscribe([this](engine::Entity* car) { OnPlayerCarLoaded(car); });
}

void Manager_Drive::onDestroy() {
    Singleton<Manager_Drive>::onDestroy();
    // The handler captures this, so it must not outlive the manager. carLoader_ refers to the very
    // loader that issued the id; if that is gone, there is nothing to unsubscribe from.
    if (Manager_CarLoader* loader = carLoader_.get()) loader->OnPlayerCarLoaded.unsubscribe(subscription_);
}

void Manager_Drive::SetCurrentCar(engine::Transform* currentCar) {
    GUI_Drive* gui = guiDrive.get();
    if (!gui) return;
    gui->currentCar = currentCar;
    engine::Camera* camera = engine::Camera::main(engine());
    gui->cameraController = camera ? camera->getComponent<VehicleTarvekCameraController>() : nullptr;
}

void Manager_Drive::Resume() {
    if (GUI_Drive* gui = guiDrive.get()) gui->Resume();
}

float Manager_Drive::GetWheelAngleScaledToOne() const {
    const GUI_Drive* gui = guiDrive.get();
    return gui ? gui->GetWheelAngleScaledToOne() : 0.0f;
}

void Manager_Drive::OnPlayerCarLoaded(engine::Entity* car) {
    if (!car) return;
    SetCurrentCar(&car->transform());
    auto* input = car->getComponent<VehicleTarvekInput>();
    auto* controller = car->getComponent<vehicle::VehicleController>();
    auto* damage = car->getComponent<vehicle::VehicleDamageComponent>();
    // Comes before the HUD check, so the car gets the stored aids even without a HUD.
    if (controller) {
        if (Manager_PlayerSettings* settings = Manager_PlayerSettings::instance()) {
            controller->ABS = settings->GetAbs();
            controller->TC = settings->GetTc();
            controller->ESP = settings->GetEsp();
        }
    }
    GUI_Drive* gui = guiDrive.get();
    if (!gui) return;
    gui->currentCarInputController = input;
    gui->currentVehicleController = controller;
    gui->currentVehicleDamage = damage;
    gui->carStatus = car->getComponent<CarStatus>();
    // Set last, because KeyboardDriving and TripOdometer test this flag before they use the HUD's
    // car. It is raised even if the car lacks some component.
    gui->isCarReady = true;
}
