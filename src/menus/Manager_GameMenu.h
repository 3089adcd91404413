#pragma once
// The pause-menu manager: what the game scene registers with it, stopping and restarting the game
// for the pause menu (pause and resume take turns on the back key), and the background music,
// played by the audio source on the manager's own object.

#include "core/Manager_PlayerSettings.h"
#include "core/Singleton.h"
#include "drive/Manager_Drive.h"
#include "notify/AndroidBackButton.h"
#include "platform/engine/AudioSource.h"

class GameMenuReferences;
class GUI_GameMenu;

class Manager_GameMenu : public Singleton<Manager_GameMenu> {
public:
    engine::Ref<engine::AudioSource> audioSource;        ///< the music player on this object; found at start
    engine::Ref<GameMenuReferences> gameMenuReferences;  ///< set by the game scene's references when created
    engine::Ref<GUI_GameMenu> guiGameMenu;                ///< the current pause screen; set by the screen when created
    bool gameIsPaused = false;                           ///< true while the pause panel is up

    /// Stops game time (time scale 0), pauses all audio and marks the game paused; the next back
    /// press resumes.
    void Pause() {
        engine().time().timeScale = 0.0;
        Mute();
        gameIsPaused = true;
        AndroidBackButton::RegisterAndroidBackButtonAction(backTo(&Manager_GameMenu::Resume));
    }
    /// Shows the HUD again, restarts audio and game time and marks the game running; the next
    /// back press pauses.
    void Resume() {
        if (Manager_Drive* drive = Manager_Drive::instance()) drive->Resume();
        Unmute();
        gameIsPaused = false;
        engine().time().timeScale = 1.0;
        AndroidBackButton::RegisterAndroidBackButtonAction(backTo(&Manager_GameMenu::Pause));
    }

    /// Plays `backgroundSong` on the music source from its beginning.
    void SetBackgroundSong(const engine::AudioClipPtr& backgroundSong) {
        if (engine::AudioSource* music = audioSource.get()) {
            music->setClip(backgroundSong);
            music->play();
        }
    }
    void StopMusic() {
        if (engine::AudioSource* music = audioSource.get()) music->stop();
    }
    /// Sets the music's volume to the stored one ("Volume", 0…1, default 1); other sounds keep theirs.
    void SetSoundVolume() {
        engine::AudioSource* music = audioSource.get();
        if (!music) return;
        Manager_PlayerSettings* settings = Manager_PlayerSettings::instance();
        music->volume = settings ? settings->GetSoundVolume() : 1.0f;
    }
    /// The engine's global audio pause on: every sound, not only the music, holds silent.
    void Mute() { engine().audio().setPaused(true); }
    void Unmute() { engine().audio().setPaused(false); }

private:
    /// A back-key handler that calls `operation` while this manager lives.
    AndroidBackButton::BackAction backTo(void (Manager_GameMenu::*operation)()) {
        return [self = engine::Ref<Manager_GameMenu>(this), operation] {
            if (Manager_GameMenu* menu = self.get()) (menu->*operation)();
        };
    }

public:
    void onStart() override {
        gameIsPaused = false;
        audioSource = getComponent<engine::AudioSource>();
        SetSoundVolume();
    }
};
