/*
 * Publishes this component through the pause-menu manager as soon as it is created, so other code
 * can reach the scene's objects there; without a manager nothing is registered.
 */
#include "menus/GameMenuReferences.h"

#include "menus/Manager_GameMenu.h"
#include "platform/engine/ComponentRegistry.h"

void GameMenuReferences::onCreate() {
    if (Manager_GameMenu* manager = Manager_GameMenu::instance()) manager->gameMenuReferences = this;
}

void GameMenuReferences::describe(engine::ComponentType<GameMenuReferences>& type) {
    type.field("itsManager", &GameMenuReferences::itsManager)
        .field("trafficSpawner", &GameMenuReferences::trafficSpawner)
        .field("reverbFilter", &GameMenuReferences::reverbFilter);
}
