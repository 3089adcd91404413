/*
 * Switches between the two menu panels and keeps the back-key action in step with the one shown.
 * The screen puts itself into the main-menu manager when created, which is how the buttons and the
 * dialog answers find it later. Policy, rating, game loading, music and pop-ups are handed to
 * managers looked up at each use, and a missing one makes that step do nothing. Starting shows the
 * main panel and then plays the clip; destruction stops that clip again.
 */
#include "menus/GUI_MainMenu.h"

#include <string>
#include <string_view>

#include "menus/Manager_GameMenu.h"
#include "menus/Manager_MainMenu.h"
#include "notify/AndroidBackButton.h"
#include "notify/Manager_Notifications.h"
#include "platform/engine/AudioComponents.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Localization.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Widget.h"
#include "scenario/Manager_ScenarioLoader.h"

namespace {

// Switches the whole entity that carries the widget, and accepts null so a reference left unset in
// the scene is skipped.
void setShown(ui::Widget* widget, bool shown) {
    if (widget) widget->entity().setActive(shown);
}

// Without a localisation service the key itself is the text, so "rateUs" would appear literally as
// the title.
std::string localised(const engine::Engine& engine, std::string_view key) {
    const auto* localization = engine.service<ui::Localization>();
    return std::string(localization ? localization->get(key) : key);
}

/// The menu screen current when a dialog is answered: a dialog that outlived its scene is shown
/// again over the next one, and answers there.
GUI_MainMenu* currentScreen() {
    Manager_MainMenu* manager = Manager_MainMenu::instance();
    return manager ? manager->guiMainMenu.get() : nullptr;
}

void loadGame(Manager_ScenarioLoader::GameMode mode) {
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->LoadGame(mode);
}

}  // namespace

void GUI_MainMenu::describe(engine::ComponentType<GUI_MainMenu>& type) {
    type.field("pnMainMenu", &GUI_MainMenu::pnMainMenu)
        .field("pnGameMode", &GUI_MainMenu::pnGameMode)
        .field("wgPolicy", &GUI_MainMenu::wgPolicy)
        .field("btRateUs", &GUI_MainMenu::btRateUs)
        .field("lbGameTitle", &GUI_MainMenu::lbGameTitle)
        .field("backgroundSong", &GUI_MainMenu::backgroundSong);
}

// Registration happens at creation because GUI_MainMenuButtons::onStart() copies the manager's
// reference; done at start, it could come after a button had already taken an empty one.
void GUI_MainMenu::onCreate() {
    if (Manager_MainMenu* manager = Manager_MainMenu::instance()) manager->guiMainMenu = engine::Ref<GUI_MainMenu>(this);
}

void GUI_MainMenu::onStart() {
    if (Manager_MainMenu* manager = Manager_MainMenu::instance()) manager->CheckUEBanner();
    ShowMainMenu();
    // An unset clip skips the call, since SetBackgroundSong() would otherwise put the empty clip
    // in place of the current one.
    if (backgroundSong) {
        if (Manager_GameMenu* music = Manager_GameMenu::instance()) music->SetBackgroundSong(backgroundSong);
    }
}

void GUI_MainMenu::onDestroy() {
    if (!backgroundSong) return;
    Manager_GameMenu* music = Manager_GameMenu::instance();
    engine::AudioSource* source = music ? music->audioSource.get() : nullptr;
    // Comparing clips tells whose music is playing: if another screen has already set its own clip
    // on the shared source, the test fails and that music goes on.
    if (source && source->clip() == backgroundSong) music->StopMusic();
}

// Sets both panels every time, so it works from any state: at start, on the way back from the
// game-mode panel and after a "no" to the rating dialog.
void GUI_MainMenu::ShowMainMenu() {
    setShown(pnGameMode.get(), false);
    setShown(pnMainMenu.get(), true);
    RegisterExitAndroidBackButton();
}

void GUI_MainMenu::ShowGameMode() {
    ClosePolicy();
    setShown(pnGameMode.get(), true);
    setShown(pnMainMenu.get(), false);
    // The action holds a Ref and tests it when the key is pressed, because it can stay registered
    // after this screen is gone.
    AndroidBackButton::RegisterAndroidBackButtonAction([self = engine::Ref<GUI_MainMenu>(this)] {
        if (GUI_MainMenu* screen = self.get()) screen->ShowMainMenu();
    });
}

void GUI_MainMenu::ClosePolicy() {
    if (Manager_MainMenu* manager = Manager_MainMenu::instance()) manager->ClosePolicy();
}

void GUI_MainMenu::OpenPolicy() {
    if (Manager_MainMenu* manager = Manager_MainMenu::instance()) manager->OpenPolicy();
}

void GUI_MainMenu::BtFreeMode() { loadGame(Manager_ScenarioLoader::GameMode::Free); }
void GUI_MainMenu::BtTrafficMode() { loadGame(Manager_ScenarioLoader::GameMode::Traffic); }
void GUI_MainMenu::BtCheckpointMode() { loadGame(Manager_ScenarioLoader::GameMode::Checkpoint); }

// Reached from the RATE button and from the dialog's "yes". It changes no panel, so the one that
// was showing stays.
void GUI_MainMenu::YesRateUs() {
    ClosePolicy();
    if (Manager_MainMenu* manager = Manager_MainMenu::instance()) manager->RateUs();
}

void GUI_MainMenu::NoRateUs() { ShowMainMenu(); }

void GUI_MainMenu::ShowRateUs() {
    Manager_Notifications* notifications = Manager_Notifications::instance();
    if (!notifications) return;
    const engine::Engine& e = engine();
    // The "no" label and handler come before the "yes" ones. Both handlers capture nothing and
    // look the screen up when the player answers.
    notifications->RequestFullScreenYesNoIngameNotification(
        localised(e, "rateUs"), localised(e, "helpUs"), localised(e, "no"), localised(e, "yes"),
        [] {
            if (GUI_MainMenu* screen = currentScreen()) screen->NoRateUs();
        },
        [] {
            if (GUI_MainMenu* screen = currentScreen()) screen->YesRateUs();
        });
}

// Changes visibility only; it does not go through the manager as OpenPolicy() and ClosePolicy()
// do.
void GUI_MainMenu::ShowPolicy(bool show) { setShown(wgPolicy.get(), show); }

void GUI_MainMenu::RegisterExitAndroidBackButton() {
    AndroidBackButton::RegisterAndroidBackButtonAction([self = engine::Ref<GUI_MainMenu>(this)] {
        if (GUI_MainMenu* screen = self.get()) screen->ShowExitConfirmationNotification();
    });
}

void GUI_MainMenu::ShowExitConfirmationNotification() {
    Manager_Notifications* notifications = Manager_Notifications::instance();
    if (!notifications) return;
    engine::Engine* e = &engine();  // lives for the whole run, beyond this screen
    notifications->RequestFullScreenYesNoIngameNotification(
        "", localised(*e, "exit"), localised(*e, "yes"), localised(*e, "no"), [e] { e->application().quit(); },
        [] {
            // Renews only the back-key action and touches no panel, unlike NoRateUs(), which goes
            // through ShowMainMenu().
            if (GUI_MainMenu* screen = currentScreen()) screen->RegisterExitAndroidBackButton();
        });
}
