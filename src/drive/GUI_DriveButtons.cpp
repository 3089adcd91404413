/*
 * Forwards one HUD button to GUI_Drive, with carFeature choosing the action. Held controls react
 * to press and release in onPress, one-shot actions to onClick, and each handler ignores the
 * other's features. Without a HUD reference both do nothing.
 */
#include "drive/GUI_DriveButtons.h"

#include "drive/GUI_Drive.h"
#include "drive/Manager_Drive.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Log.h"
#include "publisher/MyADManager.h"

void GUI_DriveButtons::onStart() {
    Manager_Drive* drive = Manager_Drive::instance();
    if (!drive) {
        engine::logWarning("Modulo Drive no encontrado", &entity());
        return;
    }
    // Copied once: a HUD that registers with the drive manager after this step is not picked up by
    // the button.
    guiDrive = drive->guiDrive;
}

void GUI_DriveButtons::onPress(bool pressed) {
    GUI_Drive* gui = guiDrive.get();
    if (!gui) return;
    switch (carFeature) {
        // Both the press and the release are passed on, so letting go clears the input again.
        case CarFeature::GAS: gui->Gas(pressed); break;
        case CarFeature::BRAKES: gui->Brake(pressed); break;
        case CarFeature::DIR_LEFT: gui->DirLeft(pressed); break;
        case CarFeature::DIR_RIGHT: gui->DirRight(pressed); break;
        case CarFeature::HANDBRAKE: gui->Handbrake(pressed); break;
        default: break;
    }
}

void GUI_DriveButtons::onClick() {
    GUI_Drive* gui = guiDrive.get();
    if (!gui) return;
    switch (carFeature) {
        case CarFeature::NEXT_CAMERA:
            gui->NextCamera();
            engine::logInfo("Next camera pressed!", &entity());
            break;
        case CarFeature::RESET_CAR:
            gui->ResetCar();
            engine::logInfo("Reset car pressed", &entity());
            break;
        case CarFeature::ABS: gui->ABS(); break;
        case CarFeature::TC: gui->TC(); break;
        case CarFeature::ESP: gui->ESP(); break;
        case CarFeature::PAUSE:
            // The game is paused before the ad calls are made, so they run with the HUD already
            // hidden.
            gui->Pause();
            MyADManager::Instance()->ShowADInterstitialTest();
            MyADManager::Instance()->ShowAd103();
            break;
        case CarFeature::REPAIR: gui->Repair(); break;
        default: break;
    }
}

void GUI_DriveButtons::describe(engine::ComponentType<GUI_DriveButtons>& type) {
    type.field("carFeature", &GUI_DriveButtons::carFeature);
}
