/*
 * Connects the wait panel to the scenario loader, which calls it through the pointer set on
 * creation, and stops or restarts game time along with the panel.
 */
#include "scenario/GUI_ScenarioLoader.h"

#include "menus/Manager_GameMenu.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "scenario/Manager_ScenarioLoader.h"

void GUI_ScenarioLoader::onCreate() {
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->gui = this;
}

void GUI_ScenarioLoader::SetActiveWaitPanel(bool active) {
    if (engine::Entity* panel = pnWaitZoneLoad.get()) panel->setActive(active);
    // The zone arriving while the player is in the pause menu leaves the game stopped.
    const Manager_GameMenu* menu = Manager_GameMenu::instance();
    // The condition covers both cases: time is 0 while waiting or paused, otherwise 1. It is set
    // even when no panel is assigned.
    engine().time().timeScale = active || (menu && menu->gameIsPaused) ? 0.0 : 1.0;
}

void GUI_ScenarioLoader::describe(engine::ComponentType<GUI_ScenarioLoader>& type) {
    type.field("pnWaitZoneLoad", &GUI_ScenarioLoader::pnWaitZoneLoad);
}
