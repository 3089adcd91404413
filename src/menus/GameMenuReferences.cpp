#include "menus/GameMenuReferences.h"

#include "menus/Manager_GameMenu.h"

void GameMenuReferences::onCreate() {
    if (Manager_GameMenu* manager = Manager_GameMenu::instance()) manager->gameMenuReferences = this;
}
