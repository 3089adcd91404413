/*
 * Ties the scenario component classes to the text names under which scene files refer to them.
 */
#include "scenario/ScenarioComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "scenario/Config_ScenarioLoader.h"
#include "scenario/GUI_ScenarioLoader.h"
#include "scenario/InfoZone.h"
#include "scenario/LoadingBars.h"
#include "scenario/Manager_ScenarioLoader.h"
#include "scenario/MultigameResources.h"
#include "scenario/ZoneLODsLoader.h"
#include "scenario/ZoneTrigger.h"

void registerScenarioComponents(engine::ComponentRegistry& registry) {
    // The string is the name scene files use, independent of the C++ identifier: after renaming a
    // class, keep its string or change the scene files that contain it.
    registry.add<Config_ScenarioLoader>("Config_ScenarioLoader");
    registry.add<Manager_ScenarioLoader>("Manager_ScenarioLoader");
    registry.add<ZoneTrigger>("ZoneTrigger");
    registry.add<ZoneLODInfo>("ZoneLODInfo");
    registry.add<ZoneLODsLoader>("ZoneLODsLoader");
    registry.add<InfoZone>("InfoZone");
    registry.add<GUI_ScenarioLoader>("GUI_ScenarioLoader");
    registry.add<MultigameResources>("MultigameResources");
    registry.add<AsyncLoadSceneProgressBar>("AsyncLoadSceneProgressBar");
    registry.add<Load2GameProgressBar>("Load2GameProgressBar");
    registry.add<loading>("loading");
}
