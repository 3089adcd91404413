#pragma once
// The main menu's screen in the menu scene: the main panel, the game-mode panel, the privacy-policy
// banner, the rate button, the title, and the two dialogs (rate us, exit) it asks the pop-up queue
// for. The back key closes the game-mode panel on it, and asks before quitting on the main panel.

#include "platform/engine/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

namespace ui {
class Button;
class Label;
class Panel;
class Widget;
}  // namespace ui

class GUI_MainMenu : public engine::Component {
public:
    static void describe(engine::ComponentType<GUI_MainMenu>& type);  ///< the scene references below

    engine::Ref<ui::Panel> pnMainMenu;    ///< the main panel
    engine::Ref<ui::Panel> pnGameMode;    ///< the game-mode choice panel
    engine::Ref<ui::Widget> wgPolicy;     ///< the privacy-policy banner
    engine::Ref<ui::Button> btRateUs;     ///< hidden once the player has rated
    engine::Ref<ui::Label> lbGameTitle;   ///< the game's title; no code writes it
    /// The menu's music, played from its start through the pause-menu manager's music source when
    /// the screen starts; none leaves the music as it is.
    engine::AudioClipPtr backgroundSong;

    /// The main panel; the back key then asks before quitting.
    void ShowMainMenu();
    /// Marks the policy viewed, shows the game-mode panel; the back key then returns to the main panel.
    void ShowGameMode();
    void ClosePolicy();
    void OpenPolicy();
    void BtFreeMode();
    void BtTrafficMode();
    void BtCheckpointMode();
    /// Marks the policy viewed and sends the player to rate the game.
    void YesRateUs();
    /// Queues the full-screen rate-us dialog ("rateUs", "helpUs"; no: back to the main panel,
    /// yes: YesRateUs).
    void ShowRateUs();
    /// Shows or hides the banner.
    void ShowPolicy(bool show);

    /// Registers the screen with the main-menu manager.
    void onCreate() override;
    /// Decides the banner, shows the main panel and starts the menu's music.
    void onStart() override;
    /// Stops the menu's music (and only it) as the menu goes: the next scene brings its own.
    void onDestroy() override;

private:
    void NoRateUs();
    void RegisterExitAndroidBackButton();
    /// Queues the exit dialog. Its buttons are swapped on purpose: the one in the "no" place reads
    /// "yes" and quits, the one in the "yes" place reads "no", closes the dialog and puts the exit
    /// question back on the back key.
    void ShowExitConfirmationNotification();
};
