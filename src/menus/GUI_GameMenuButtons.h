#pragma once
// One control of the pause screen and what it does: a button's click (its GameMenuButton value),
// or the change events of the units toggle, the volume slider or the language selector on the
// same object. The screen acted on is the pause-menu manager's current one, looked up at every
// use; without one a control does nothing.

#include "platform/engine/CallbackList.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

class GUI_GameMenuButtons : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<GUI_GameMenuButtons>& type);  ///< `gameMenuButton`

    enum class GameMenuButton {
        NONE = 0,
        RESUME = 1,
        EXIT = 2,
        ARROWS_CONTROL = 3,
        STEER_CONTROL = 4,
        ACCEL_CONTROL = 5,
    };

    GameMenuButton gameMenuButton = GameMenuButton::NONE;  ///< set on the control

    /// The click: RESUME resumes through the manager, EXIT leaves (then the publisher's pause-exit
    /// slot), the three control types store theirs; NONE does nothing.
    void OnClick();
    /// The units toggle changed: the screen's ToggleUnits().
    void OnChangeUnitsValue();
    /// The volume slider changed: the screen's SetSoundVolume().
    void OnChangeVolumeValue();
    /// The language selector changed: the screen's SetLanguage().
    void OnChangeLanguageValue();

    void onClick() override { OnClick(); }
    /// Binds the change events of a toggle, slider or language selector on this object.
    void onEnable() override;
    void onDisable() override;

private:
    engine::CallbackId unitsChanged_ = 0;
    engine::CallbackId volumeChanged_ = 0;
    engine::CallbackId languageChanged_ = 0;
};

DRIVESIM_ENUM_NAMES(GUI_GameMenuButtons::GameMenuButton, NONE, RESUME, EXIT, ARROWS_CONTROL, STEER_CONTROL, ACCEL_CONTROL);
