/*
 * Translates between zones and scene build indices using the configured index fields, and lists
 * those fields for scene files. Both translations read the fields on each call, so a value set by
 * a scene file counts in both directions.
 */
#include "scenario/Config_ScenarioLoader.h"
#include "platform/engine/ComponentRegistry.h"

int Config_ScenarioLoader::ZoneToSceneIndex(Zones zone) const {
    switch (zone) {
        case Zones::City_A: return cityASceneIndex;
        case Zones::City_B: return cityBSceneIndex;
        case Zones::Forest: return forestSceneIndex;
        // None ends here too, so callers get -1 instead of a scene index.
        default: return -1;
    }
}

// The first match wins: with the default fields 6 gives City_B and 2 gives None, and if two zones
// shared an index the earlier test would decide.
Config_ScenarioLoader::Zones Config_ScenarioLoader::SceneIndexToZone(int index) const {
    if (index == cityASceneIndex) return Zones::City_A;
    if (index == cityBSceneIndex) return Zones::City_B;
    if (index == forestSceneIndex) return Zones::Forest;
    return Zones::None;
}

void Config_ScenarioLoader::describe(engine::ComponentType<Config_ScenarioLoader>& type) {
    type.field("menuSceneIndex", &Config_ScenarioLoader::menuSceneIndex)
        .field("gameSceneIndex", &Config_ScenarioLoader::gameSceneIndex)
        .field("workshopSceneIndex", &Config_ScenarioLoader::workshopSceneIndex)
        .field("persistentSceneIndex", &Config_ScenarioLoader::persistentSceneIndex)
        .field("cityASceneIndex", &Config_ScenarioLoader::cityASceneIndex)
        .field("cityBSceneIndex", &Config_ScenarioLoader::cityBSceneIndex)
        .field("forestSceneIndex", &Config_ScenarioLoader::forestSceneIndex)
        .field("checkpointModeSceneIndex", &Config_ScenarioLoader::checkpointModeSceneIndex)
        .field("spawnZone", &Config_ScenarioLoader::spawnZone);
}
