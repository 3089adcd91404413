#pragma once
// The pause-menu manager. So far it holds what the game scene registers with it.

#include "core/Singleton.h"

class GameMenuReferences;

class Manager_GameMenu : public Singleton<Manager_GameMenu> {
public:
    engine::Ref<GameMenuReferences> gameMenuReferences;  ///< set by the game scene's references when created
    bool gameIsPaused = false;                           ///< true while the pause panel is up
};
