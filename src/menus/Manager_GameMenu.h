#pragma once
// The pause-menu manager. So far it holds what the game scene registers with it and stops the
// game for the pause menu.

#include "core/Singleton.h"

class GameMenuReferences;

class Manager_GameMenu : public Singleton<Manager_GameMenu> {
public:
    engine::Ref<GameMenuReferences> gameMenuReferences;  ///< set by the game scene's references when created
    bool gameIsPaused = false;                           ///< true while the pause panel is up

    /// Stops game time (time scale 0), pauses all audio and marks the game paused.
    void Pause() {
        engine().time().timeScale = 0.0;
        engine().audio().setPaused(true);
        gameIsPaused = true;
    }
};
