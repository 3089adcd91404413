#include "menus/GUI_GameMenu.h"

#include "ads/Manager_Ads.h"
#include "core/Manager_PlayerSettings.h"
#include "drive/Manager_Drive.h"
#include "menus/Manager_GameMenu.h"
#include "menus/MultiToggledObjects.h"
#include "menus/SelectableButton.h"
#include "menus/SelectionButtons.h"
#include "modes/Checkpoints.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace {
constexpr const char* kNoGameMenu = "Modulo GameMenu no encontrado";
constexpr const char* kNoSettings = "Modulo Player Settings no encontrado";
constexpr int kMenuSceneIndex = 1;

void setShown(const engine::Ref<ui::Panel>& panel, bool shown) {
    if (ui::Panel* p = panel.get()) p->entity().setActive(shown);
}
}  // namespace

void GUI_GameMenu::describe(engine::ComponentType<GUI_GameMenu>& type) {
    type.field("pnPause", &GUI_GameMenu::pnPause)
        .field("sbControlButtons", &GUI_GameMenu::sbControlButtons)
        .field("arrowsControl", &GUI_GameMenu::arrowsControl)
        .field("steeringWheelControl", &GUI_GameMenu::steeringWheelControl)
        .field("accelerometerControl", &GUI_GameMenu::accelerometerControl)
        .field("tgUnits", &GUI_GameMenu::tgUnits)
        .field("slVolume", &GUI_GameMenu::slVolume)
        .field("backgroundSong", &GUI_GameMenu::backgroundSong)
        .field("mTLanguage", &GUI_GameMenu::mTLanguage);
}

void GUI_GameMenu::onCreate() {
    Manager_GameMenu* manager = Manager_GameMenu::instance();
    if (!manager) {
        engine::logWarning(kNoGameMenu, &entity());
        return;
    }
    manager->guiGameMenu = this;
    manager->SetBackgroundSong(backgroundSong);
}

void GUI_GameMenu::onStart() {
    // The first back press of a game pauses it. The HUD puts its own pause on the key once the
    // game is complete (hiding the HUD first, as its pause button does, and only after the
    // loading screen's back, which must win while the world assembles); a second registration
    // here would only lie unused under it. Without a HUD the screen registers the pause itself.
    Manager_Drive* drive = Manager_Drive::instance();
    if (drive && drive->guiDrive) return;
    AndroidBackButton::RegisterAndroidBackButtonAction([] {
        if (Manager_GameMenu* manager = Manager_GameMenu::instance()) manager->Pause();
    });
}

void GUI_GameMenu::onEnable() { RefreshAll(); }

void GUI_GameMenu::Pause() {
    Manager_GameMenu* manager = Manager_GameMenu::instance();
    setShown(pnPause, true);
    if (manager) manager->Mute();
    Checkpoints::HideArrow();  // the checkpoint arrow goes while the panel is up
    if (manager) manager->gameIsPaused = true;
    if (Manager_Ads* ads = Manager_Ads::instance()) ads->ChangeToPauseBehaviour();
    // The control type and language every time the panel opens; units and volume too, which
    // nothing but this panel changes, so a widget never shows other than what is stored.
    RefreshAll();
    engine().time().timeScale = 0.0;
}

void GUI_GameMenu::Resume() {
    Manager_GameMenu* manager = Manager_GameMenu::instance();
    if (Manager_Drive* drive = Manager_Drive::instance()) drive->Resume();
    Checkpoints::ShowArrow();  // and comes back with the game
    setShown(pnPause, false);
    if (manager) manager->Unmute();
    if (manager) manager->gameIsPaused = false;
    if (Manager_Ads* ads = Manager_Ads::instance()) ads->ResumePause();
    engine().time().timeScale = 1.0;
}

void GUI_GameMenu::Exit() {
    Manager_GameMenu* manager = Manager_GameMenu::instance();
    if (Manager_Ads* ads = Manager_Ads::instance()) ads->ChangeToMenuBehaviour();
    if (manager) manager->gameIsPaused = false;
    engine().time().timeScale = 1.0;
    if (manager) manager->StopMusic();
    engine().scenes().loadScene(kMenuSceneIndex, engine::LoadMode::Single);
}

namespace {
Manager_PlayerSettings* settingsOr(const engine::Component& screen) {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    if (!settings) engine::logWarning(kNoSettings, &screen.entity());
    return settings;
}
}  // namespace

void GUI_GameMenu::ArrowsControl() {
    if (Manager_PlayerSettings* settings = settingsOr(*this)) settings->SetTypeControl(Manager_PlayerSettings::TypeControl::ARROWS);
    RefreshControls();
}

void GUI_GameMenu::SteerControl() {
    if (Manager_PlayerSettings* settings = settingsOr(*this)) settings->SetTypeControl(Manager_PlayerSettings::TypeControl::STEER);
    RefreshControls();
}

void GUI_GameMenu::AccelControl() {
    if (Manager_PlayerSettings* settings = settingsOr(*this)) settings->SetTypeControl(Manager_PlayerSettings::TypeControl::ACCEL);
    RefreshControls();
}

void GUI_GameMenu::RefreshControls() {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    SelectionButtons* group = sbControlButtons.get();
    if (!settings || !group) return;
    engine::Ref<SelectableButton> selected;
    switch (settings->GetTypeControl()) {
        case Manager_PlayerSettings::TypeControl::ARROWS: selected = arrowsControl; break;
        case Manager_PlayerSettings::TypeControl::STEER: selected = steeringWheelControl; break;
        case Manager_PlayerSettings::TypeControl::ACCEL: selected = accelerometerControl; break;
    }
    if (SelectableButton* button = selected.get()) group->SelectThisButton(button);
}

void GUI_GameMenu::ToggleUnits() {
    Manager_PlayerSettings* settings = settingsOr(*this);
    ui::Toggle* toggle = tgUnits.get();
    if (!settings || !toggle) return;
    const bool storedKmh = settings->GetUnits() == Manager_PlayerSettings::Units::KMH;
    if (toggle->value() == storedKmh) return;
    settings->SetUnits(toggle->value() ? Manager_PlayerSettings::Units::KMH : Manager_PlayerSettings::Units::MPH);
    RefreshUnits();
}

void GUI_GameMenu::RefreshUnits() {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    ui::Toggle* toggle = tgUnits.get();
    if (!settings || !toggle) return;
    const bool storedKmh = settings->GetUnits() == Manager_PlayerSettings::Units::KMH;
    // Without the change event: showing what is stored stores nothing.
    if (toggle->value() != storedKmh) toggle->setValueWithoutNotify(storedKmh);
}

void GUI_GameMenu::SetSoundVolume() {
    Manager_PlayerSettings* settings = settingsOr(*this);
    ui::Slider* slider = slVolume.get();
    if (!settings || !slider) return;
    settings->SetSoundVolume(Manager_GameMenu::PlayableVolume(slider->value()));
    if (Manager_GameMenu* manager = Manager_GameMenu::instance()) manager->SetSoundVolume();
}

void GUI_GameMenu::RefreshVolume() {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    ui::Slider* slider = slVolume.get();
    if (!settings || !slider) return;
    // A stored volume outside 0…1 shows at the nearest end and is stored again only when moved.
    slider->setValueWithoutNotify(Manager_GameMenu::PlayableVolume(settings->GetSoundVolume()));
}

void GUI_GameMenu::SetLanguage() {
    Manager_PlayerSettings* settings = settingsOr(*this);
    MultiToggledObjects* selector = mTLanguage.get();
    if (!settings || !selector) return;
    const int state = selector->currentState();
    // A selector with more objects than languages has states that name none: nothing to store.
    if (state < 0 || state > static_cast<int>(Manager_PlayerSettings::Language::Portuguese)) return;
    const auto language = static_cast<Manager_PlayerSettings::Language>(state);
    if (language == settings->GetLanguage()) return;
    settings->SetLanguage(language);
    RefreshLanguage();
}

void GUI_GameMenu::RefreshLanguage() {
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    MultiToggledObjects* selector = mTLanguage.get();
    if (!settings || !selector) return;
    const int stored = static_cast<int>(settings->GetLanguage());
    if (selector->currentState() != stored) selector->setCurrentState(stored);
}

void GUI_GameMenu::RefreshAll() {
    RefreshControls();
    RefreshUnits();
    RefreshVolume();
    RefreshLanguage();
}
