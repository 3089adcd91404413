#pragma once
// The pause-menu manager, on the persistent managers object: what the game scene registers with
// it (the pause screen, the scene references), pausing and resuming through the screen (pause and
// resume take turns on the back key), the background music played by the audio source on the
// manager's own object, and the time scale kept in step with `gameIsPaused` when the application
// comes back from losing focus or from the background.

#include "core/Singleton.h"
#include "menus/Data_GameMenu.h"
#include "notify/AndroidBackButton.h"
#include "platform/engine/AudioSource.h"

class GameMenuReferences;
class GUI_GameMenu;

class Manager_GameMenu : public Singleton<Manager_GameMenu> {
public:
    engine::Ref<engine::AudioSource> audioSource;        ///< the music player on this object; found at start
    engine::Ref<GameMenuReferences> gameMenuReferences;  ///< set by the game scene's references when created
    engine::Ref<GUI_GameMenu> guiGameMenu;                ///< the current pause screen; set by the screen when created
    engine::Ref<Data_GameMenu> dataGameMenu;              ///< the stored-state companion on this object; found when created
    bool gameIsPaused = false;                           ///< true while the pause panel is up

    /// The screen's Pause(), then Resume on the back key. Without a screen (none registered yet,
    /// or its scene is gone) the game still stops (time scale 0, audio paused, `gameIsPaused`)
    /// with a warning, so the back key can bring it back.
    void Pause();
    /// The screen's Resume(), then pause on the back key. Without a screen: the HUD back, audio
    /// and game time on, `gameIsPaused` false.
    void Resume();

    /// Plays `backgroundSong` on the music source from its beginning (nothing without a source;
    /// no clip stops it).
    void SetBackgroundSong(const engine::AudioClipPtr& backgroundSong);
    void StopMusic();
    /// Sets the music's volume to the stored one ("Volume", default 1); other sounds keep theirs.
    void SetSoundVolume();
    /// The engine's global audio pause on: every sound, not only the music, holds silent.
    void Mute();
    void Unmute();

    /// A stored volume as the music and the slider can take it: 0…1, and 1 for a value that is
    /// no number (a hand-edited or damaged store).
    static float PlayableVolume(float stored);

    void onCreate() override;
    void onStart() override;
    /// On regaining focus, one frame later: time scale 0 while paused, else 1.
    void onApplicationFocus(bool focused) override;
    /// On going to or coming back from the background, one frame later: the same.
    void onApplicationPause(bool paused) override;

private:
    /// Puts the game's pause on the back key: as the HUD's pause button does it (the HUD hides,
    /// then Pause()) while there is a HUD, else Pause() alone.
    void RegisterBackPause();
    void RegisterBackResume();
    /// The game-state half of pausing and resuming, for when no screen is registered.
    void PauseWithoutScreen();
    void ResumeWithoutScreen();
    engine::FrameTask ApplyTimeScaleNextFrame();
};
