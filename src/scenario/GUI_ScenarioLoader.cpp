#include "scenario/GUI_ScenarioLoader.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "scenario/Manager_ScenarioLoader.h"

void GUI_ScenarioLoader::onCreate() {
    if (Manager_ScenarioLoader* loader = Manager_ScenarioLoader::instance()) loader->gui = this;
}

void GUI_ScenarioLoader::SetActiveWaitPanel(bool active) {
    if (engine::Entity* panel = pnWaitZoneLoad.get()) panel->setActive(active);
    engine().time().timeScale = active ? 0.0 : 1.0;
}

void GUI_ScenarioLoader::describe(engine::ComponentType<GUI_ScenarioLoader>& type) {
    type.field("pnWaitZoneLoad", &GUI_ScenarioLoader::pnWaitZoneLoad);
}
