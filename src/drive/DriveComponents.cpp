#include "drive/DriveComponents.h"

#include "drive/CarSteeringWheel.h"
#include "drive/GUI_Drive.h"
#include "drive/GUI_DriveButtons.h"
#include "drive/KeyboardDriving.h"
#include "drive/Manager_Drive.h"
#include "drive/UISlideButton.h"
#include "drive/VehicleTarvekInput.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Toggle.h"
#include "platform/vehicle/VehicleController.h"

void registerDriveComponents(engine::ComponentRegistry& registry) {
    registry.add<Manager_Drive>("Manager_Drive");
    registry.add<KeyboardDriving>("KeyboardDriving");
    registry.add<VehicleTarvekInput>("VehicleTarvekInput")
        .field("target", &VehicleTarvekInput::target)
        .field("continuousForwardAndReverse", &VehicleTarvekInput::continuousForwardAndReverse)
        .field("resetVehicleKey", &VehicleTarvekInput::resetVehicleKey)
        .field("currentCar", &VehicleTarvekInput::currentCar)
        .field("brakeLights", &VehicleTarvekInput::brakeLights)
        .field("timeBreaking", &VehicleTarvekInput::timeBreaking);
    registry.add<GUI_Drive>("GUI_Drive")
        .field("tgABS", &GUI_Drive::tgABS)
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
    registry.add<GUI_DriveButtons>("GUI_DriveButtons").field("carFeature", &GUI_DriveButtons::carFeature);
    registry.add<CarSteeringWheel>("CarSteeringWheel")
        .field("wheelAngleMax", &CarSteeringWheel::wheelAngleMax)
        .field("speedRotateBack", &CarSteeringWheel::speedRotateBack);
    // A slide button takes the button's fields.
    registry.add<UISlideButton>("UISlideButton")
        .field("target", &UISlideButton::target)
        .field("normalColor", &UISlideButton::normalColor)
        .field("hoverColor", &UISlideButton::hoverColor)
        .field("pressedColor", &UISlideButton::pressedColor)
        .field("disabledColor", &UISlideButton::disabledColor)
        .field("normalSprite", &UISlideButton::normalSprite)
        .field("hoverSprite", &UISlideButton::hoverSprite)
        .field("pressedSprite", &UISlideButton::pressedSprite)
        .field("disabledSprite", &UISlideButton::disabledSprite)
        .field("fadeDuration", &UISlideButton::fadeDuration)
        .property<bool>("interactable", [](UISlideButton& b, const bool& on) { b.setInteractable(on); });
}
