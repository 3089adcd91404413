#include "scenario/ScenarioComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "scenario/Config_ScenarioLoader.h"
#include "scenario/Manager_ScenarioLoader.h"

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
}
