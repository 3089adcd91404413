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
    registry.add<Config_ScenarioLoader>("Config_ScenarioLoader")
        .field("menuSceneIndex", &Config_ScenarioLoader::menuSceneIndex)
        .field("gameSceneIndex", &Config_ScenarioLoader::gameSceneIndex)
        .field("workshopSceneIndex", &Config_ScenarioLoader::workshopSceneIndex)
        .field("persistentSceneIndex", &Config_ScenarioLoader::persistentSceneIndex)
        .field("cityASceneIndex", &Config_ScenarioLoader::cityASceneIndex)
        .field("cityBSceneIndex", &Config_ScenarioLoader::cityBSceneIndex)
        .field("forestSceneIndex", &Config_ScenarioLoader::forestSceneIndex)
        .field("checkpointModeSceneIndex", &Config_ScenarioLoader::checkpointModeSceneIndex)
        .field("spawnZone", &Config_ScenarioLoader::spawnZone);
    registry.add<Manager_ScenarioLoader>("Manager_ScenarioLoader")
        .field("lastZoneLoaded", &Manager_ScenarioLoader::lastZoneLoaded);
    registry.add<ZoneTrigger>("ZoneTrigger")
        .field("scene", &ZoneTrigger::scene)
        .field("sceneIndex", &ZoneTrigger::sceneIndex)
        .field("isSubzone", &ZoneTrigger::isSubzone)
        .field("triggerMode", &ZoneTrigger::triggerMode);
    registry.add<ZoneLODInfo>("ZoneLODInfo").field("scene", &ZoneLODInfo::scene).field("sceneIndex", &ZoneLODInfo::sceneIndex);
    registry.add<ZoneLODsLoader>("ZoneLODsLoader").field("zoneLODs", &ZoneLODsLoader::zoneLODs);
    registry.add<InfoZone>("InfoZone");
    registry.add<GUI_ScenarioLoader>("GUI_ScenarioLoader").field("pnWaitZoneLoad", &GUI_ScenarioLoader::pnWaitZoneLoad);
    registry.add<MultigameResources>("MultigameResources");
    registry.add<AsyncLoadSceneProgressBar>("AsyncLoadSceneProgressBar")
        .field("scene", &AsyncLoadSceneProgressBar::scene)
        .field("sceneIndex", &AsyncLoadSceneProgressBar::sceneIndex)
        .field("autoDestroyOnLoad", &AsyncLoadSceneProgressBar::autoDestroyOnLoad);
    registry.add<Load2GameProgressBar>("Load2GameProgressBar");
    registry.add<loading>("loading");
}
