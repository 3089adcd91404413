#pragma once
// A workshop button: its control, chosen in the scene, says what a click does.

#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

class GUI_Workshop;

/// What a workshop button does on click: DRIVE goes back to the game, VIDEO_REWARD pays for the
/// chosen colour with a rewarded video, APPLY does nothing.
enum class WorkshopControls { DRIVE = 0, VIDEO_REWARD = 1, APPLY = 2 };

class GUI_Workshop_Buttons : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<GUI_Workshop_Buttons>& type);  ///< the fields scene files may set

    WorkshopControls workshopControl = WorkshopControls::DRIVE;  ///< set on the button
    engine::Ref<GUI_Workshop> guiWorkshop;  ///< the workshop manager's screen, taken when the button starts

    void onStart() override;
    void onClick() override;
};

DRIVESIM_ENUM_NAMES(WorkshopControls, DRIVE, VIDEO_REWARD, APPLY);
