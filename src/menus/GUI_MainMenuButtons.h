#pragma once
// A main-menu button: the action its MainMenuButton value names, on the menu screen current when
// the button started. Every click but free mode then asks the publisher for its "101" native slot;
// free mode waits for a rewarded video first.

#include "platform/engine/Component.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/FieldCodec.h"
#include "platform/ui/PointerHandlers.h"

class GUI_MainMenu;

/// What a main-menu button does (the value is chosen in the scene). 1 is not used.
enum class MainMenuButton {
    DRIVE = 0,            ///< the game-mode panel, then the publisher's "105" test slot
    CLOSE_POLICY = 2,
    OPEN_POLICY = 3,
    TRAFFIC_MODE = 4,
    CHECKPOINT_MODE = 5,
    FREE_MODE = 6,        ///< behind a rewarded video: starts only when the video was watched
    SHOWMAINMENU = 7,
    SHOW_RATE_US = 8,
    RATE = 9,
    MORE_GAMES = 10,      ///< the channel's more-games page (the scene's ADEvent)
    PRIVACY = 11,         ///< the channel's privacy-policy page (the scene's ADEvent)
    LOGOUT = 12,          ///< the channel's logout: every stored preference cleared (the scene's ADEvent)
};

class GUI_MainMenuButtons : public engine::Component, public ui::ClickHandler {
public:
    static void describe(engine::ComponentType<GUI_MainMenuButtons>& type);  ///< mainMenuButton
    static constexpr const char* kFreeModeVideo = "BtFreeMode";  ///< the rewarded video's parameter

    MainMenuButton mainMenuButton = MainMenuButton::DRIVE;  ///< set on the button
    engine::Ref<GUI_MainMenu> guiMainMenu;                  ///< the manager's screen, taken at start

    void onStart() override;
    void onClick() override { OnClick(); }
    void OnClick();
};

DRIVESIM_ENUM_NAMES(MainMenuButton, DRIVE, CLOSE_POLICY, OPEN_POLICY, TRAFFIC_MODE, CHECKPOINT_MODE, FREE_MODE, SHOWMAINMENU,
                    SHOW_RATE_US, RATE, MORE_GAMES, PRIVACY, LOGOUT);
