/*
 * Carries out a main-menu button's action on the screen reference copied from the manager at
 * start. OnClick() has two paths: free mode hands a callback to the ad manager and returns, while
 * the other values run at once through the switch and then reach the closing ad request. The
 * channel actions look up the scene's ADEvent at each click instead of keeping it.
 */
#include "menus/GUI_MainMenuButtons.h"

#include <functional>
#include <string>

#include "menus/GUI_MainMenu.h"
#include "menus/Manager_MainMenu.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "publisher/ADEvent.h"
#include "publisher/MyADManager.h"

void GUI_MainMenuButtons::describe(engine::ComponentType<GUI_MainMenuButtons>& type) {
    type.field("mainMenuButton", &GUI_MainMenuButtons::mainMenuButton);
}

void GUI_MainMenuButtons::onStart() {
    if (Manager_MainMenu* manager = Manager_MainMenu::instance()) guiMainMenu = manager->guiMainMenu;
}

void GUI_MainMenuButtons::OnClick() {
    GUI_MainMenu* gui = guiMainMenu.get();
    // Without a screen the click ends here, before any ad is requested, even for the channel
    // actions that do not use the screen.
    if (!gui) {
        engine::logWarning("GUI_MainMenu no encontrado", &entity());
        return;
    }
    MyADManager* ads = MyADManager::Instance();
    if (mainMenuButton == MainMenuButton::FREE_MODE) {
        // The lambda keeps its own copy of the reference instead of this, so it needs neither the
        // button nor the screen to exist when the video ends; a vanished screen simply starts
        // nothing.
        std::function<void(bool)> rewarded = [screen = guiMainMenu](bool success) {
            if (!success) return;  // the publisher layer tells the player the video failed
            if (GUI_MainMenu* s = screen.get()) s->BtFreeMode();
        };
        ads->ShowAD(MyADManager::MyAdType::ADShowVideo, {std::string(kFreeModeVideo), true, std::move(rewarded)});
        return;
    }
    switch (mainMenuButton) {
        case MainMenuButton::DRIVE:
            gui->ShowGameMode();
            ads->ShowAD105Test();
            break;
        case MainMenuButton::CLOSE_POLICY: gui->ClosePolicy(); break;
        case MainMenuButton::OPEN_POLICY: gui->OpenPolicy(); break;
        case MainMenuButton::TRAFFIC_MODE: gui->BtTrafficMode(); break;
        case MainMenuButton::CHECKPOINT_MODE: gui->BtCheckpointMode(); break;
        case MainMenuButton::SHOWMAINMENU: gui->ShowMainMenu(); break;
        case MainMenuButton::SHOW_RATE_US: gui->ShowRateUs(); break;
        case MainMenuButton::RATE: gui->YesRateUs(); break;
        case MainMenuButton::MORE_GAMES:
        case MainMenuButton::PRIVACY:
        // The three channel actions share one case so that the lookup and its warning are written
        // once; the inner test then picks the call.
        case MainMenuButton::LOGOUT: {
            ADEvent* channel = engine().findComponent<ADEvent>();
            if (!channel) {
                engine::logWarning("ADEvent no encontrado", &entity());
                // Leaves the switch only, so ShowAd101() below still runs when the channel is
                // missing.
                break;
            }
            if (mainMenuButton == MainMenuButton::MORE_GAMES) {
                channel->More();
            } else if (mainMenuButton == MainMenuButton::PRIVACY) {
                channel->yinsi();
            } else {
                channel->Logout();
            }
            break;
        }
        // Not reached, as free mode returned above; it is listed so that the switch names every
        // value of the enum.
        case MainMenuButton::FREE_MODE: break;
    }
    ads->ShowAd101();
}
