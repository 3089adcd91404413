/*
 * Turns clicks and widget changes on the pause screen into calls on the game menu. OnClick()
 * branches on the value set in the scene, while the OnChange methods are reached through callbacks
 * that onEnable() adds to whichever of the three widgets shares the object. RESUME goes to the
 * manager, whose Resume() also renews the back-key action; the other actions call the screen
 * directly. The stored callback ids, where 0 means not bound, link onEnable() to onDisable().
 */
#include "menus/GUI_GameMenuButtons.h"

#include "menus/GUI_GameMenu.h"
#include "menus/Manager_GameMenu.h"
#include "menus/MultiToggledObjects.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "publisher/MyADManager.h"

namespace {
// Null both without a manager and when its reference holds no screen, so callers need a single
// test.
GUI_GameMenu* currentScreen() {
    Manager_GameMenu* manager = Manager_GameMenu::instance();
    return manager ? manager->guiGameMenu.get() : nullptr;
}
}  // namespace

void GUI_GameMenuButtons::describe(engine::ComponentType<GUI_GameMenuButtons>& type) {
    type.field("gameMenuButton", &GUI_GameMenuButtons::gameMenuButton);
}

void GUI_GameMenuButtons::OnClick() {
    switch (gameMenuButton) {
        case GameMenuButton::RESUME:
            if (Manager_GameMenu* manager = Manager_GameMenu::instance()) manager->Resume();
            break;
        case GameMenuButton::EXIT:
            if (GUI_GameMenu* screen = currentScreen()) screen->Exit();
            // Stands outside the if, so the ad is requested even when no screen was found to exit
            // from.
            MyADManager::Instance()->ShowAd105();
            break;
        case GameMenuButton::ARROWS_CONTROL:
            if (GUI_GameMenu* screen = currentScreen()) screen->ArrowsControl();
            break;
        case GameMenuButton::STEER_CONTROL:
            if (GUI_GameMenu* screen = currentScreen()) screen->SteerControl();
            break;
        case GameMenuButton::ACCEL_CONTROL:
            if (GUI_GameMenu* screen = currentScreen()) screen->AccelControl();
            break;
        case GameMenuButton::NONE: break;
    }
}

void GUI_GameMenuButtons::OnChangeUnitsValue() {
    if (GUI_GameMenu* screen = currentScreen()) screen->ToggleUnits();
}

void GUI_GameMenuButtons::OnChangeVolumeValue() {
    if (GUI_GameMenu* screen = currentScreen()) screen->SetSoundVolume();
}

void GUI_GameMenuButtons::OnChangeLanguageValue() {
    if (GUI_GameMenu* screen = currentScreen()) screen->SetLanguage();
}

// A widget is bound only while its id is 0, so a repeated enable does not add a second callback
// that would run the handler twice per change. The callbacks hold a bare this, which is why
// onDisable() has to take them off.
void GUI_GameMenuButtons::onEnable() {
    if (ui::Toggle* toggle = getComponent<ui::Toggle>(); toggle && unitsChanged_ == 0) {
        unitsChanged_ = toggle->onChanged.add([this](bool) { OnChangeUnitsValue(); });
    }
    if (ui::Slider* slider = getComponent<ui::Slider>(); slider && volumeChanged_ == 0) {
        volumeChanged_ = slider->onChanged.add([this](float) { OnChangeVolumeValue(); });
    }
    if (MultiToggledObjects* selector = getComponent<MultiToggledObjects>(); selector && languageChanged_ == 0) {
        languageChanged_ = selector->onChangeValue.add([this] { OnChangeLanguageValue(); });
    }
}

void GUI_GameMenuButtons::onDisable() {
    if (ui::Toggle* toggle = getComponent<ui::Toggle>()) toggle->onChanged.remove(unitsChanged_);
    if (ui::Slider* slider = getComponent<ui::Slider>()) slider->onChanged.remove(volumeChanged_);
    if (MultiToggledObjects* selector = getComponent<MultiToggledObjects>()) selector->onChangeValue.remove(languageChanged_);
    // Without this reset the next onEnable() would take the old ids for live bindings and skip
    // them, leaving the widgets without effect.
    unitsChanged_ = volumeChanged_ = languageChanged_ = 0;
}
