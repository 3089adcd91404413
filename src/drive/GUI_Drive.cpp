/*
 * Links the HUD widgets, the player's car and the stored settings. Input flows from the touch
 * buttons through this class to the car's input component, while onLateFrame carries the car's
 * status back to the labels and the rev gauge. Creation registers the HUD with the drive manager;
 * the start step then loads the settings into the widgets and subscribes to the ad and
 * scene-loaded events, which onDestroy undoes. The references to the car may be empty at any time,
 * so they are tested at each use.
 */
#include "drive/GUI_Drive.h"

#include "ads/Manager_Ads.h"
#include "core/Manager_PlayerSettings.h"
#include "drive/CarSteeringWheel.h"
#include "drive/Manager_Drive.h"
#include "drive/VehicleTarvekInput.h"
#include "menus/Manager_GameMenu.h"
#include "notify/AndroidBackButton.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Toggle.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleDamageComponent.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "vehicle/CarCameraPosition.h"
#include "vehicle/CarStatus.h"

namespace {

constexpr const char* kNoSettings = "Modulo Player Settings no encontrado";

void setShown(const engine::Ref<ui::Widget>& widget, bool shown) {
    // Switches the widget's whole object, so a group such as the arrows appears or disappears
    // together with its children.
    if (ui::Widget* w = widget.get()) w->entity().setActive(shown);
}

void setToggle(const engine::Ref<ui::Toggle>& toggle, bool on) {
    if (ui::Toggle* t = toggle.get()) t->setValue(on);
}

void resetButtonOn(const engine::Ref<engine::Entity>& entity) {
    engine::Entity* e = entity.get();
    if (ui::Button* button = e ? e->getComponent<ui::Button>() : nullptr) button->resetToNormal();
}

}  // namespace

void GUI_Drive::onCreate() {
    Manager_Drive* drive = Manager_Drive::instance();
    if (!drive) {
        engine::logWarning("Modulo Drive no encontrado", &entity());
        return;
    }
    // GUI_DriveButtons copies this reference in its onStart, so it has to be set already in the
    // creation step.
    drive->guiDrive = this;
}

void GUI_Drive::onStart() {
    RefreshUnits();
    ResetControl();
    ResetCarHelpers();
    if (Manager_Ads* ads = Manager_Ads::instance()) {
        // The handler captures a plain this, so the subscription must not outlive the HUD;
        // onDestroy uses the stored id and flag to end it.
        adEndedSubscription_ = ads->OnAdEnded.subscribe([this] { OnAdEnded(); });
        subscribedToAds_ = true;
    }
    // The back key pauses the game as the pause button does, from the moment the game can be
    // played: while the game scene is still being assembled the loading screen's back is on top.
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) {
        // Kept so that onDestroy can reach this very loader without going through instance(),
        // which warns and returns null once the loader has been destroyed.
        scenarioLoader_ = loader;
        gameLoadedSubscription_ = loader->OnGameSceneLoaded.subscribe([this] { RegisterBackPause(); });
    } else {
        RegisterBackPause();
    }
}

void GUI_Drive::RegisterBackPause() {
    // The action holds a reference instead of this, because it may still be registered after the
    // HUD is gone; the back key then does nothing here.
    AndroidBackButton::RegisterAndroidBackButtonAction([hud = engine::Ref<GUI_Drive>(this)] {
        if (GUI_Drive* gui = hud.get()) gui->Pause();
    });
}

void GUI_Drive::onDestroy() {
    if (Manager_ScenarioLoader* loader = scenarioLoader_.get()) loader->OnGameSceneLoaded.unsubscribe(gameLoadedSubscription_);
    // The quitting flag is tested before instance() is called, since that call would log a warning
    // for an ads manager that has already been destroyed.
    if (!subscribedToAds_ || Manager_Ads::applicationIsQuitting()) return;
    if (Manager_Ads* ads = Manager_Ads::instance()) ads->OnAdEnded.unsubscribe(adEndedSubscription_);
}

void GUI_Drive::onLateFrame() {
    // Until a car is wired the labels and the gauge keep what they last showed.
    if (!isCarReady) return;
    CarStatus* status = carStatus.get();
    if (!status) return;
    if (ui::Label* gear = lbGear.get()) gear->setText(status->GetGear());
    if (ui::Label* speed = lbSpeed.get()) speed->setText(status->GetSpeed());
    if (ui::Sprite* revs = spRevs.get()) revs->setFillAmount(status->GetRevs01Range());
}

void GUI_Drive::Gas(bool isPressed) {
    if (VehicleTarvekInput* input = currentCarInputController.get()) input->isGas = isPressed;
}
// Unlike the other pedals and arrows, the brake goes through a method of the input component
// rather than straight into a flag.
void GUI_Drive::Brake(bool isPressed) {
    if (VehicleTarvekInput* input = currentCarInputController.get()) input->Brake(isPressed);
}
void GUI_Drive::Handbrake(bool isPressed) {
    if (VehicleTarvekInput* input = currentCarInputController.get()) input->isHandBrake = isPressed;
}
void GUI_Drive::DirLeft(bool isPressed) {
    if (VehicleTarvekInput* input = currentCarInputController.get()) input->isLeft = isPressed;
}
void GUI_Drive::DirRight(bool isPressed) {
    if (VehicleTarvekInput* input = currentCarInputController.get()) input->isRight = isPressed;
}

void GUI_Drive::NextCamera() {
    VehicleTarvekCameraController* controller = cameraController.get();
    engine::Camera* camera = controller ? controller->getComponent<engine::Camera>() : nullptr;
    CarStatus* status = carStatus.get();
    if (!camera || !status) return;
    ++currentCameraIndex;
    // With three positions, index 2 steps to 3 and wraps to 0. The test is >= because the index is
    // kept across cars and may lie beyond the end of a new car's shorter list.
    if (currentCameraIndex >= static_cast<int>(status->cameraTransforms.size())) currentCameraIndex = 0;
    // The old position has to take back its changes to the camera before the next one applies its
    // own, otherwise the two would mix.
    if (CarCameraPosition* current = status->currentCameraPosition.get()) current->UndoCameraSettings(*camera);
    engine::Transform* entry = status->cameraTransforms[static_cast<std::size_t>(currentCameraIndex)].get();
    CarCameraPosition* next = entry ? entry->getComponent<CarCameraPosition>() : nullptr;
    if (!next) return;
    next->SetCameraInThisPosition(*camera);
    status->currentCameraPosition = next;
}

void GUI_Drive::ResetCar() {
    if (VehicleTarvekInput* input = currentCarInputController.get()) input->ResetCar();
}

void GUI_Drive::ABS() {
    vehicle::VehicleController* controller = currentVehicleController.get();
    ui::Toggle* toggle = tgABS.get();
    // Without a wired car the toggle is neither applied nor stored, so the setting keeps its
    // earlier value. TC and ESP follow the same rule.
    if (!currentCarInputController || !controller || !toggle) return;
    controller->ABS = toggle->value();
    // Stores what the controller now holds, so the setting and the car agree.
    if (Manager_PlayerSettings* settings = Manager_PlayerSettings::instance()) settings->SetAbs(controller->ABS);
}

void GUI_Drive::TC() {
    vehicle::VehicleController* controller = currentVehicleController.get();
    ui::Toggle* toggle = tgTC.get();
    if (!currentCarInputController || !controller || !toggle) return;
    controller->TC = toggle->value();
    if (Manager_PlayerSettings* settings = Manager_PlayerSettings::instance()) settings->SetTc(controller->TC);
}

void GUI_Drive::ESP() {
    vehicle::VehicleController* controller = currentVehicleController.get();
    ui::Toggle* toggle = tgESP.get();
    if (!currentCarInputController || !controller || !toggle) return;
    controller->ESP = toggle->value();
    if (Manager_PlayerSettings* settings = Manager_PlayerSettings::instance()) settings->SetEsp(controller->ESP);
}

// Resume is the counterpart that shows the HUD again.
void GUI_Drive::Pause() {
    setShown(pnHUD, false);
    if (Manager_GameMenu* menu = Manager_GameMenu::instance()) menu->Pause();
}

void GUI_Drive::Repair() {
    if (vehicle::VehicleDamageComponent* damage = currentVehicleDamage.get()) damage->repair = true;
}

void GUI_Drive::Resume() {
    setShown(pnHUD, true);
    // The control type and the unit are read again because they may have been changed during the
    // pause; the driving-aid toggles are left as they are.
    ResetControl();
    RefreshUnits();
}

void GUI_Drive::ResetControl() {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    if (!settings) {
        engine::logWarning(kNoSettings, &entity());
        return;
    }
    // Both groups are hidden first, so the one shown before does not stay beside the new one, and
    // ACCEL ends up with neither.
    setShown(steer, false);
    setShown(arrows, false);
    switch (settings->GetTypeControl()) {
        case Manager_PlayerSettings::TypeControl::STEER: setShown(steer, true); break;
        case Manager_PlayerSettings::TypeControl::ARROWS: setShown(arrows, true); break;
        default: break;
    }
}

void GUI_Drive::RefreshUnits() {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    if (!settings) {
        engine::logWarning(kNoSettings, &entity());
        return;
    }
    const char* text = nullptr;
    switch (settings->GetUnits()) {
        case Manager_PlayerSettings::Units::KMH: text = "KMH"; break;
        case Manager_PlayerSettings::Units::MPH: text = "MPH"; break;
        // A stored value outside the enum leaves both labels unchanged.
        default: return;
    }
    if (ui::Label* label = lbSpeedUnit.get()) label->setText(text);
    if (ui::Label* label = lbOdometerUnit.get()) label->setText(text);
}

// Runs once from onStart. Without a settings manager the toggles keep their scene values; no
// warning is logged here, as RefreshUnits and ResetControl have already done so.
void GUI_Drive::ResetCarHelpers() {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    if (!settings) return;
    setToggle(tgABS, settings->GetAbs());
    setToggle(tgTC, settings->GetTc());
    setToggle(tgESP, settings->GetEsp());
}

float GUI_Drive::GetWheelAngleScaledToOne() const {
    const CarSteeringWheel* wheel = carSteeringWheel.get();
    // Without a wheel the result is 0, the same as a centred one.
    return wheel ? wheel->wheelAngleScaledToOne : 0.0f;
}

void GUI_Drive::OnAdEnded() {
    engine::logInfo("Anuncio terminado! Quitando hover...", &entity());
    ui::EventSystem* events = ui::EventSystem::current(engine());
    if (!events) return;
    // Goes through every pointer the event system knows, as more than one finger may have been on
    // a button when the ad came up. Pressed and dragged can be different objects, so both are
    // reset; empty ones and those without a button are skipped.
    for (const ui::PointerState& pointer : events->pointers()) {
        resetButtonOn(pointer.pressed);
        resetButtonOn(pointer.dragged);
    }
}

void GUI_Drive::describe(engine::ComponentType<GUI_Drive>& type) {
    // These strings are the keys scene files use. The fields wired at run time, such as
    // currentCar, are left out.
    type.field("tgABS", &GUI_Drive::tgABS)
        .field("tgTC", &GUI_Drive::tgTC)
        .field("tgESP", &GUI_Drive::tgESP)
        .field("lbSpeed", &GUI_Drive::lbSpeed)
        .field("lbSpeedUnit", &GUI_Drive::lbSpeedUnit)
        .field("lbOdometerUnit", &GUI_Drive::lbOdometerUnit)
        .field("lbGear", &GUI_Drive::lbGear)
        .field("spRevs", &GUI_Drive::spRevs)
        .field("pnHUD", &GUI_Drive::pnHUD)
        .field("steer", &GUI_Drive::steer)
        .field("arrows", &GUI_Drive::arrows)
        .field("carSteeringWheel", &GUI_Drive::carSteeringWheel);
}
