#pragma once
// The pause screen of the game scene: the pause panel and the settings widgets on it (control
// type, units, music volume, language), resume and exit. It registers itself with the pause-menu
// manager when created and starts this scene's music; the manager calls Pause() and Resume().
//
// The widgets show the stored settings each time the screen is enabled and each time the panel
// opens; a widget changed by the player stores its setting, and a widget set to the value already
// stored stores nothing.

#include "platform/engine/AudioComponents.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/Panel.h"

namespace ui {
class Slider;
class Toggle;
}  // namespace ui

class MultiToggledObjects;
class SelectableButton;
class SelectionButtons;

class GUI_GameMenu : public engine::Component {
public:
    static void describe(engine::ComponentType<GUI_GameMenu>& type);  ///< the fields below, set in the scene

    engine::Ref<ui::Panel> pnPause;  ///< the pause panel; hidden while a full-screen ad is up
    engine::Ref<SelectionButtons> sbControlButtons;  ///< radio group of the three control-type buttons
    engine::Ref<SelectableButton> arrowsControl;
    engine::Ref<SelectableButton> steeringWheelControl;
    engine::Ref<SelectableButton> accelerometerControl;
    engine::Ref<ui::Toggle> tgUnits;                 ///< on = kilometres per hour, off = miles per hour
    engine::Ref<ui::Slider> slVolume;                ///< music volume, 0…1
    engine::AudioClipPtr backgroundSong;             ///< the music of this scene
    engine::Ref<MultiToggledObjects> mTLanguage;     ///< language selector; its state is a Language value

    SelectableButton* AccelerometerControl() const { return accelerometerControl.get(); }

    /// Panel up, all audio paused, the game marked paused, widgets refreshed, time scale 0.
    void Pause();
    /// HUD back, panel down, audio on, the game marked running, time scale 1.
    void Resume();
    /// Time scale 1, the game marked running, the music stopped, then the menu scene (build index
    /// 1) alone. The global audio pause stays on until the next game loads.
    void Exit();
    /// Store that control type, then show it selected.
    void ArrowsControl();
    void SteerControl();
    void AccelControl();
    /// Stores the toggle's unit when it differs from the stored one; otherwise nothing.
    void ToggleUnits();
    /// Stores the selector's language when it differs from the stored one (switching the UI's
    /// language); otherwise nothing.
    void SetLanguage();
    /// Stores the slider's value as the volume and gives it to the music.
    void SetSoundVolume();
    /// Shows the stored language on the selector when it shows another.
    void RefreshLanguage();

    void onCreate() override;
    void onStart() override;
    void onEnable() override;

private:
    void RefreshControls();
    void RefreshUnits();
    void RefreshVolume();
    void RefreshAll();
};
