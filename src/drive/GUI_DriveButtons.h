#pragma once
// A HUD button's car feature: pedals, arrows and handbrake act on press and release, the other
// features on click. A press feature ignores clicks and a click feature ignores press and release.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

class GUI_Drive;

class GUI_DriveButtons : public engine::Component, public ui::PressHandler, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<GUI_DriveButtons>& type);  ///< the fields scene files may set
    enum class CarFeature {
        GAS = 0,
        BRAKES = 1,
        DIR_LEFT = 2,
        DIR_RIGHT = 3,
        HANDBRAKE = 4,
        NEXT_CAMERA = 5,
        RESET_CAR = 6,
        ABS = 7,
        TC = 8,
        ESP = 9,
        PAUSE = 10,
        REPAIR = 11,
    };

    CarFeature carFeature = CarFeature::GAS;  ///< set on the button
    engine::Ref<GUI_Drive> guiDrive;          ///< the drive manager's HUD, taken when the button starts

    void onStart() override;
    void onPress(bool pressed) override;
    void onClick() override;
};

DRIVESIM_ENUM_NAMES(GUI_DriveButtons::CarFeature, GAS, BRAKES, DIR_LEFT, DIR_RIGHT, HANDBRAKE, NEXT_CAMERA, RESET_CAR, ABS, TC,
                    ESP, PAUSE, REPAIR);
