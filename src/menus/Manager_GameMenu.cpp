/*
 * Holds the paused state of the game and the music source that the menus share. Pause() and
 * Resume() pass the work to the current pause screen, or do the essential part themselves when
 * there is none, and then set the back key to the opposite action. The gameIsPaused flag outlives
 * each call: when the application regains focus or its pause state changes, a task computes the
 * time scale again from it. Music calls have no effect until onStart() has fetched the audio
 * source.
 */
#include "menus/Manager_GameMenu.h"

#include <algorithm>
#include <cmath>

#include "ads/Manager_Ads.h"
#include "core/Manager_PlayerSettings.h"
#include "drive/GUI_Drive.h"
#include "drive/Manager_Drive.h"
#include "menus/GUI_GameMenu.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "scenario/GUI_ScenarioLoader.h"
#include "scenario/Manager_ScenarioLoader.h"

namespace {
constexpr const char* kNoPauseScreen = "Pantalla de pausa no encontrada";
}

void Manager_GameMenu::onCreate() { dataGameMenu = getComponent<Data_GameMenu>(); }

void Manager_GameMenu::onStart() {
    gameIsPaused = false;
    audioSource = getComponent<engine::AudioSource>();
    // Has to follow the line that fetches the source, because SetSoundVolume() returns early while
    // audioSource is empty.
    SetSoundVolume();
}

void Manager_GameMenu::Pause() {
    if (GUI_GameMenu* screen = guiGameMenu.get()) {
        screen->Pause();
    } else {
        engine::logWarning(kNoPauseScreen, &entity());
        PauseWithoutScreen();
    }
    // Done on both branches, so the back key can resume the game even when no pause screen was
    // found.
    RegisterBackResume();
}

void Manager_GameMenu::Resume() {
    if (GUI_GameMenu* screen = guiGameMenu.get()) {
        screen->Resume();
    } else {
        ResumeWithoutScreen();
    }
    RegisterBackPause();
}

// The flag has to change together with the time scale: with gameIsPaused still false,
// ApplyTimeScaleNextFrame() would set the scale back to 1 when the player returns to the
// application.
void Manager_GameMenu::PauseWithoutScreen() {
    Mute();
    gameIsPaused = true;
    if (Manager_Ads* ads = Manager_Ads::instance()) ads->ChangeToPauseBehaviour();
    engine().time().timeScale = 0.0;
}

// Undoes PauseWithoutScreen() and also calls the drive manager's Resume(), since the HUD may have
// paused through its own button or the back key.
void Manager_GameMenu::ResumeWithoutScreen() {
    if (Manager_Drive* drive = Manager_Drive::instance()) drive->Resume();
    Unmute();
    gameIsPaused = false;
    if (Manager_Ads* ads = Manager_Ads::instance()) ads->ResumePause();
    engine().time().timeScale = 1.0;
}

void Manager_GameMenu::RegisterBackPause() {
    AndroidBackButton::RegisterAndroidBackButtonAction([self = engine::Ref<Manager_GameMenu>(this)] {
        Manager_GameMenu* menu = self.get();
        if (!menu) return;
        // The back key pauses as the HUD's pause button does: the HUD goes first, so it never
        // shows through the pause panel (the button's two ads are the button's own).
        Manager_Drive* drive = Manager_Drive::instance();
        if (GUI_Drive* hud = drive ? drive->guiDrive.get() : nullptr) {
            hud->Pause();
        } else {
            menu->Pause();
        }
    });
}

void Manager_GameMenu::RegisterBackResume() {
    AndroidBackButton::RegisterAndroidBackButtonAction([self = engine::Ref<Manager_GameMenu>(this)] {
        if (Manager_GameMenu* menu = self.get()) menu->Resume();
    });
}

void Manager_GameMenu::SetBackgroundSong(const engine::AudioClipPtr& backgroundSong) {
    engine::AudioSource* music = audioSource.get();
    if (!music) return;
    // The clip is set before play() so that the source starts the new song and not the one it held
    // before.
    music->setClip(backgroundSong);
    music->play();
}

void Manager_GameMenu::StopMusic() {
    if (engine::AudioSource* music = audioSource.get()) music->stop();
}

// Turns any stored number into a volume from 0 to 1: 1.7 gives 1, -0.2 gives 0, plus infinity
// gives 1 and minus infinity 0. NaN needs its own test because its comparisons are all false, so
// std::clamp would hand it back unchanged; it becomes full volume.
float Manager_GameMenu::PlayableVolume(float stored) {
    if (!std::isfinite(stored)) return std::isnan(stored) ? 1.0f : (stored > 0 ? 1.0f : 0.0f);
    return std::clamp(stored, 0.0f, 1.0f);
}

void Manager_GameMenu::SetSoundVolume() {
    engine::AudioSource* music = audioSource.get();
    if (!music) return;
    Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
    // Without player settings the music plays at full volume.
    music->volume = PlayableVolume(settings ? settings->GetSoundVolume() : 1.0f);
}

void Manager_GameMenu::Mute() { engine().audio().setPaused(true); }

void Manager_GameMenu::Unmute() { engine().audio().setPaused(false); }

void Manager_GameMenu::onApplicationFocus(bool focused) {
    if (focused) startTask(ApplyTimeScaleNextFrame());
}

// Runs for both directions, entering and leaving the pause, as the task works out the scale from
// the current state and not from the argument.
void Manager_GameMenu::onApplicationPause(bool /*paused*/) { startTask(ApplyTimeScaleNextFrame()); }

engine::FrameTask Manager_GameMenu::ApplyTimeScaleNextFrame() {
    // The flag and the panel are read after this wait, so a pause or resume made in the meantime
    // counts.
    co_await engine::nextFrame();
    // The zone loader's wait panel stops game time too, until the zone the car drives into is
    // there: coming back to the game must not set the car going into a world not yet loaded.
    Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance();
    GUI_ScenarioLoader* loaderScreen = loader ? loader->gui.get() : nullptr;
    engine::Entity* waitPanel = loaderScreen ? loaderScreen->pnWaitZoneLoad.get() : nullptr;
    const bool waiting = waitPanel && waitPanel->activeInHierarchy();
    // Either reason alone stops time: with the game running but the wait panel visible the scale
    // is 0, and only with both false is it 1.
    engine().time().timeScale = gameIsPaused || waiting ? 0.0 : 1.0;
}
